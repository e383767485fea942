#pragma once

#include <QByteArray>
#include <QString>

// Writes a plain ustar archive member by member, any member the tests need, hostile ones
// included (absolute names, "..", links, devices).
class TarBuilder {
public:
    enum class Type : char {
        File = '0',
        HardLink = '1',
        SymLink = '2',
        CharDevice = '3',
        Folder = '5',
        Fifo = '6',
    };

    TarBuilder& file(const QString& name, const QByteArray& content);
    TarBuilder& folder(const QString& name);
    TarBuilder& link(const QString& name, const QString& target, Type type = Type::SymLink);
    TarBuilder& special(const QString& name, Type type);

    // The archive with its two closing zero blocks.
    [[nodiscard]] QByteArray finish() const;

private:
    void add(const QString& name, Type type, const QByteArray& content, const QString& linkTarget);

    QByteArray m_data;
};
