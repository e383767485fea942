#pragma once

#include <QList>

#include <algorithm>
#include <iterator>
#include <utility>

// A list held in chunks of at most kChunkSize elements, each chunk shared between the copies of
// the list: a copy costs one reference per chunk however long the list is, and a change copies
// only the chunk it touches when another copy still holds that chunk. A copy handed to another
// thread can be read there while this one goes on changing its own; neither ever copies the
// whole list. Elements are visited in order by iteration; reaching one by its position walks the
// chunks.
template <typename T> class ChunkedList {
public:
    static constexpr qsizetype kChunkSize = 256;
    using value_type = T;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return m_chunk->at(m_index); }
        pointer operator->() const { return &m_chunk->at(m_index); }
        const_iterator& operator++() {
            if (++m_index == m_chunk->size()) {
                ++m_chunk;
                m_index = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class ChunkedList;
        using Chunks = typename QList<QList<T>>::const_iterator;
        const_iterator(Chunks chunk, qsizetype index)
            : m_chunk(chunk)
            , m_index(index) {}

        Chunks m_chunk{};
        qsizetype m_index = 0;
    };

    ChunkedList() = default;
    explicit ChunkedList(const QList<T>& list) {
        for (const T& element : list)
            append(element);
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Chunks are never empty: the end is the position after the last chunk.
    const_iterator begin() const { return {m_chunks.cbegin(), 0}; }
    const_iterator end() const { return {m_chunks.cend(), 0}; }

    const T& at(qsizetype i) const {
        const auto [chunk, offset] = locate(i);
        return m_chunks.at(chunk).at(offset);
    }
    const T& first() const { return m_chunks.constFirst().constFirst(); }
    const T& constFirst() const { return first(); }
    bool contains(const T& value) const { return std::find(begin(), end(), value) != end(); }
    // The position of the first element for which `match` holds, or -1.
    template <typename Match> qsizetype indexWhere(Match match) const {
        qsizetype i = 0;
        for (const QList<T>& chunk : m_chunks) {
            const auto found = std::find_if(chunk.cbegin(), chunk.cend(), match);
            if (found != chunk.cend())
                return i + (found - chunk.cbegin());
            i += chunk.size();
        }
        return -1;
    }
    // The chunks, in order, none of them empty.
    const QList<QList<T>>& chunks() const { return m_chunks; }
    QList<T> toList() const {
        QList<T> list;
        list.reserve(m_size);
        for (const QList<T>& chunk : m_chunks)
            list.append(chunk);
        return list;
    }

    // The element at that position, to change; its chunk is copied first when shared.
    T& edit(qsizetype i) {
        const auto [chunk, offset] = locate(i);
        return m_chunks[chunk][offset];
    }
    // `change(element)` for each element for which `match` holds; only their chunks are copied.
    template <typename Match, typename Change> void editWhere(Match match, Change change) {
        for (qsizetype chunk = 0; chunk < m_chunks.size(); ++chunk) {
            for (qsizetype offset = 0; offset < m_chunks.at(chunk).size(); ++offset) {
                if (match(m_chunks.at(chunk).at(offset)))
                    change(m_chunks[chunk][offset]);
            }
        }
    }
    void prepend(T value) {
        if (m_chunks.isEmpty() || m_chunks.constFirst().size() >= kChunkSize)
            m_chunks.prepend(newChunk());
        m_chunks.first().prepend(std::move(value));
        ++m_size;
    }
    void append(T value) {
        if (m_chunks.isEmpty() || m_chunks.constLast().size() >= kChunkSize)
            m_chunks.append(newChunk());
        m_chunks.last().append(std::move(value));
        ++m_size;
    }
    // Takes over the other list's chunks, after this one's.
    void append(ChunkedList&& other) {
        m_chunks.append(std::move(other.m_chunks));
        m_size += std::exchange(other.m_size, 0);
    }
    // Removes every element for which `match` holds; the number removed. Chunks without one are
    // not copied.
    template <typename Match> qsizetype removeIf(Match match) {
        qsizetype removed = 0;
        for (qsizetype chunk = 0; chunk < m_chunks.size();) {
            const QList<T>& elements = std::as_const(m_chunks)[chunk];
            if (std::none_of(elements.cbegin(), elements.cend(), match)) {
                ++chunk;
                continue;
            }
            removed += m_chunks[chunk].removeIf(match);
            if (m_chunks.at(chunk).isEmpty())
                m_chunks.removeAt(chunk);
            else
                ++chunk;
        }
        m_size -= removed;
        return removed;
    }
    void clear() {
        m_chunks.clear();
        m_size = 0;
    }

    friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
        return a.m_size == b.m_size &&
               (a.m_chunks == b.m_chunks || std::equal(a.begin(), a.end(), b.begin()));
    }

private:
    static QList<T> newChunk() {
        QList<T> chunk;
        chunk.reserve(kChunkSize);
        return chunk;
    }
    std::pair<qsizetype, qsizetype> locate(qsizetype i) const {
        Q_ASSERT(i >= 0 && i < m_size);
        qsizetype chunk = 0;
        while (i >= m_chunks.at(chunk).size())
            i -= m_chunks.at(chunk++).size();
        return {chunk, i};
    }

    QList<QList<T>> m_chunks;
    qsizetype m_size = 0;
};
