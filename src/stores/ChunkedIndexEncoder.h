#pragma once

#include "stores/ChunkedList.h"
#include "stores/JsonValue.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// Encodes a chunked list as the text of an index file (each record's `writeJson()`, the same
// bytes as IndexFile::encode) and keeps each chunk's bytes for the next call: a chunk the list
// still shares since then is not encoded again, so a write after a few changes encodes only the
// chunks they touched. It holds every chunk it keeps bytes for, so none of them can change in
// place (the list copies a chunk before changing it while another copy holds it). Used from one
// thread at a time.
template <typename Record> class ChunkedIndexEncoder {
public:
    // The text in pieces, to be written in order.
    QList<QByteArray> encode(const ChunkedList<Record>& list) {
        if (list.isEmpty()) {
            m_encoded.clear();
            return {QByteArrayLiteral("[]")};
        }
        QHash<const Record*, Encoded> kept;
        QList<QByteArray> pieces;
        pieces.reserve(list.chunks().size() * 2 + 1);
        pieces.append(QByteArrayLiteral("["));
        for (const QList<Record>& chunk : list.chunks()) {
            if (pieces.size() > 1)
                pieces.append(QByteArrayLiteral(","));
            Encoded encoded = m_encoded.take(chunk.constData());
            if (encoded.chunk.constData() != chunk.constData() ||
                encoded.chunk.size() != chunk.size())
                encoded = {chunk, elementsOf(chunk)};
            pieces.append(encoded.bytes);
            kept.insert(chunk.constData(), std::move(encoded));
        }
        pieces.append(QByteArrayLiteral("\n]"));
        m_encoded = std::move(kept);
        return pieces;
    }

private:
    struct Encoded {
        QList<Record> chunk;
        QByteArray bytes;
    };

    // The chunk's elements as they stand inside the array: "\n  {…},\n  {…}".
    static QByteArray elementsOf(const QList<Record>& chunk) {
        JsonWriter writer;
        writer.reserve(chunk.size() * 640);
        writer.beginArray();
        for (const Record& record : chunk)
            record.writeJson(writer);
        return writer.text().sliced(1);
    }

    QHash<const Record*, Encoded> m_encoded;
};
