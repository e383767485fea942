/*
 * Picks one or two characters for an avatar from the name, falling back to the e-mail and then to
 * a question mark.
 */
#include "ui/settings/AvatarInitials.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace AvatarInitials {

namespace {

// The first `count` user-perceived characters of the text.
QString leading(const QString& text, int count) {
    // Cutting at grapheme boundaries keeps a letter together with its combining accent.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text is shorter than asked for: what was found so far is returned.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString of(const QString& name, const QString& email) {
    // Skipping empty parts ignores repeated spaces: "ann  bee cole" gives AB, and a name of spaces
    // falls through to the e-mail.
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (words.size() >= 2)
        return (leading(words[0], 1) + leading(words[1], 1)).toUpper();
    if (words.size() == 1)
        return leading(words[0], 1).toUpper();
    const QStringList parts = email.split(u'@', Qt::SkipEmptyParts);
    return leading(parts.isEmpty() ? QStringLiteral("?") : parts.first(), 2).toUpper();
}

} // namespace AvatarInitials
