/*
 * Builds a tar archive in memory: each call appends a header block, the content and its padding to
 * one buffer. Names and link targets go in unchecked, and those over 100 bytes are cut.
 */
#include "fakes/TarBuilder.h"

#include <cstring>

namespace {

constexpr int kBlock = 512;

void putText(QByteArray& header, int offset, int size, const QByteArray& text) {
    std::memcpy(header.data() + offset, text.constData(), std::min<qsizetype>(size, text.size()));
}

// Writes size - 1 octal digits and a closing zero byte: 0644 in a field of 8 becomes "0000644" and
// the zero.
void putOctal(QByteArray& header, int offset, int size, qint64 value) {
    putText(header, offset, size,
            QByteArray::number(value, 8).rightJustified(size - 1, '0') + QByteArray(1, '\0'));
}

} // namespace

TarBuilder& TarBuilder::file(const QString& name, const QByteArray& content) {
    add(name, Type::File, content, {});
    return *this;
}

TarBuilder& TarBuilder::folder(const QString& name) {
    add(name, Type::Folder, {}, {});
    return *this;
}

TarBuilder& TarBuilder::link(const QString& name, const QString& target, Type type) {
    add(name, type, {}, target);
    return *this;
}

TarBuilder& TarBuilder::special(const QString& name, Type type) {
    add(name, type, {}, {});
    return *this;
}

void TarBuilder::add(const QString& name, Type type, const QByteArray& content,
                     const QString& linkTarget) {
    QByteArray header(kBlock, '\0');
    putText(header, 0, 100, name.toUtf8());
    putOctal(header, 100, 8, type == Type::Folder ? 0755 : 0644);
    putOctal(header, 108, 8, 0);
    putOctal(header, 116, 8, 0);
    putOctal(header, 124, 12, content.size());
    putOctal(header, 136, 12, 1700000000);
    // The enum's values are the type characters of the format itself.
    header[156] = static_cast<char>(type);
    putText(header, 157, 100, linkTarget.toUtf8());
    putText(header, 257, 6, QByteArray("ustar\0", 6));
    putText(header, 263, 2, "00");
    // The checksum counts its own field as eight spaces, so it has to be computed after all other
    // fields are set.
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (const char byte : header)
        sum += static_cast<unsigned char>(byte);
    putText(header, 148, 8,
            QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    m_data += header;
    m_data += content;
    // Fills the last block: 700 bytes leave 188 over, so 324 zeros follow. An exact multiple of
    // 512 gets none.
    if (const qsizetype rest = content.size() % kBlock)
        m_data += QByteArray(kBlock - rest, '\0');
}

// Leaves the buffer as it is, so more members can be added afterwards and finish() called again.
QByteArray TarBuilder::finish() const {
    return m_data + QByteArray(2 * kBlock, '\0');
}
