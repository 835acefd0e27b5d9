#pragma once

// The building blocks of ResultSet's columnar storage: chunked per-row arrays, packed text and
// blob cells, the store of values kept as text, and the page pool behind them. Only ResultSet uses
// them; see the storage layout at the top of ResultSet.cpp.

#include "platform/data/ResultSet.h"

#include <QStringDecoder>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ColumnStorage {

constexpr qsizetype kBitsPerWord = 64;

// memcpy() for the short cells that are the common case, where calling it costs more than the copy:
// up to 16 bytes as two overlapping moves of a fixed size, which compile to plain loads and stores.
inline void CopyBytes(void *to, const void *from, std::size_t n)
{
    auto *out = static_cast<char *>(to);
    const auto *in = static_cast<const char *>(from);
    if (n > 16) {
        std::memcpy(out, in, n);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(out, in, 2);
        std::memcpy(out + n - 2, in + n - 2, 2);
    } else if (n == 1) {
        *out = *in;
    }
}

// Room DecodeUtf8() may need for utf8.
inline qsizetype Utf8DecodedRoom(QByteArrayView utf8)
{
    static const QStringDecoder decoder(QStringDecoder::Utf8); // only asked, never decodes
    return decoder.requiredSpace(utf8.size());
}

// Decodes utf8 into out, which has Utf8DecodedRoom(utf8) code units: invalid bytes become U+FFFD
// as in QString::fromUtf8(), but a byte order mark at the start is kept, since it belongs to the
// value (fromUtf8() drops it); returns the code units written.
inline qsizetype DecodeUtf8(QByteArrayView utf8, char16_t *out)
{
    const char *in = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype i = 0;
    for (; i < size && static_cast<uchar>(in[i]) < 0x80; ++i)
        out[i] = static_cast<char16_t>(in[i]);
    if (i == size)
        return size;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    auto *start = reinterpret_cast<QChar *>(out);
    return decoder.appendToBuffer(start + i, utf8.sliced(i)) - start;
}

// The same into a QString.
inline QString DecodeUtf8(QByteArrayView utf8)
{
    QString text(Utf8DecodedRoom(utf8), Qt::Uninitialized);
    text.truncate(DecodeUtf8(utf8, reinterpret_cast<char16_t *>(text.data())));
    return text;
}

constexpr qsizetype kFirstRows = kBitsPerWord;
static_assert(ResultSet::kRowsPerChunk % kBitsPerWord == 0 &&
              (ResultSet::kRowsPerChunk & (ResultSet::kRowsPerChunk - 1)) == 0);

// Text and blob blocks: the first holds kFirstBlockUnits, each next one twice the one before up to
// kTextBlockUnits. A cell longer than kLargeCell that does not fit in the current block's room gets
// a block of its own, so that no more than a quarter of a block is left unused when a cell moves on
// to a new block.
constexpr qsizetype kFirstBlockUnits = 256;
constexpr qsizetype kLargeCell = ResultSet::kTextBlockUnits / 4;
// A cell's end within its block is a quint16.
static_assert(ResultSet::kTextBlockUnits <= std::numeric_limits<quint16>::max());

// Memory for the full-size chunks and blocks of one result set. Past the first kHeapBytes, which
// come from the heap, it carves them from regions of 2 MiB aligned to 2 MiB that the kernel is asked
// to back with transparent huge pages: storing 100 MiB then takes about 50 page faults instead of
// about 25,000, which otherwise cost about as much as everything else of a large fetch. A result of
// less than kHeapBytes never holds a region, so it never holds the up to 2 MiB a region may leave
// unused. Where huge pages are off, a region is plain memory. What the pool hands out goes only
// with the pool.
class PagePool
{
public:
    static constexpr std::size_t kHeapBytes = std::size_t(4) << 20;
    static constexpr std::size_t kRegionBytes = std::size_t(2) << 20;

    PagePool() = default;
    ~PagePool()
    {
        for (void *region : m_regions)
            munmap(region, kRegionBytes);
    }
    PagePool(const PagePool &) = delete;
    PagePool &operator=(const PagePool &) = delete;

    // Uninitialized room for n objects of the trivial type T, n * sizeof(T) at most kRegionBytes.
    // Throws std::bad_alloc.
    template <typename T> [[nodiscard]] T *allocate(qsizetype n)
    {
        static_assert(std::is_trivial_v<T>);
        const std::size_t bytes = (static_cast<std::size_t>(n) * sizeof(T) + kAlign - 1) & ~(kAlign - 1);
        Q_ASSERT(bytes <= kRegionBytes);
        char *p = nullptr;
        if (m_heapBytes < kHeapBytes) {
            m_heap.push_back(std::make_unique_for_overwrite<char[]>(bytes));
            m_heapBytes += bytes;
            p = m_heap.back().get();
        } else if (bytes <= static_cast<std::size_t>(m_leftoverEnd - m_leftover)) {
            p = m_leftover;
            m_leftover += bytes;
        } else {
            if (bytes > static_cast<std::size_t>(m_end - m_next)) {
                // The rest of the region serves smaller requests later.
                if (m_end - m_next > m_leftoverEnd - m_leftover) {
                    m_leftover = m_next;
                    m_leftoverEnd = m_end;
                }
                m_next = addRegion();
                m_end = m_next + kRegionBytes;
            }
            p = m_next;
            m_next += bytes;
        }
        T *objects = reinterpret_cast<T *>(p);
        std::uninitialized_default_construct_n(objects, n); // starts their lifetime; writes nothing
        return objects;
    }

    [[nodiscard]] std::size_t bytes() const
    {
        return m_heapBytes + m_heap.capacity() * sizeof(m_heap[0]) + m_regions.size() * kRegionBytes +
               m_regions.capacity() * sizeof(void *);
    }

private:
    static constexpr std::size_t kAlign = 64;

    char *addRegion()
    {
        m_regions.reserve(m_regions.size() + 1);
        // Twice the size, then the unaligned ends given back, leaves an aligned region.
        void *raw =
            mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        if (const std::uintptr_t tail = start + 2 * kRegionBytes - (aligned + kRegionBytes); tail > 0)
            munmap(reinterpret_cast<void *>(aligned + kRegionBytes), tail);
        auto *region = reinterpret_cast<char *>(aligned);
        madvise(region, kRegionBytes, MADV_HUGEPAGE); // advice: without it, plain pages
        m_regions.push_back(region);
        return region;
    }

    std::vector<std::unique_ptr<char[]>> m_heap;
    std::size_t m_heapBytes = 0;
    std::vector<void *> m_regions;
    char *m_next = nullptr; // the room of the newest region
    char *m_end = nullptr;
    char *m_leftover = nullptr; // the largest room left in an older region
    char *m_leftoverEnd = nullptr;
};

// Entries in chunks of kPerChunk (see the layout note at the top); T is trivial. The first chunk
// grows on the heap; the ones after it come from the pool.
template <typename T, qsizetype kPerChunk> class ChunkedArray
{
public:
    [[nodiscard]] T operator[](qsizetype i) const
    {
        const auto u = static_cast<std::size_t>(i);
        return m_chunks[u / kPerChunk][u % kPerChunk];
    }
    [[nodiscard]] T &operator[](qsizetype i)
    {
        const auto u = static_cast<std::size_t>(i);
        return m_chunks[u / kPerChunk][u % kPerChunk];
    }
    // The chunk that holds the last entry.
    [[nodiscard]] T *lastChunk() const { return m_chunks.back(); }
    [[nodiscard]] std::size_t chunkCount() const { return m_chunks.size(); }
    [[nodiscard]] qsizetype size() const { return m_size; }

    // Makes room for `size` entries: reallocates the first chunk (copying what it holds) while size
    // is within it, and past it adds one whole chunk; size is twice the old size or one chunk more.
    // The new entries are uninitialized. Throws std::bad_alloc.
    void grow(qsizetype size, PagePool &pool)
    {
        m_chunks.reserve(m_chunks.size() + 1);
        if (size <= kPerChunk) {
            auto first = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(size));
            if (m_size > 0)
                std::copy_n(m_first.get(), m_size, first.get());
            m_first = std::move(first);
            if (m_chunks.empty())
                m_chunks.push_back(m_first.get());
            else
                m_chunks[0] = m_first.get();
        } else {
            Q_ASSERT(size == m_size + kPerChunk && m_size % kPerChunk == 0);
            m_chunks.push_back(pool.allocate<T>(kPerChunk));
        }
        m_size = size;
    }

    // The pool's part is counted by the pool.
    [[nodiscard]] std::size_t heapBytes() const
    {
        return static_cast<std::size_t>(std::min(m_size, kPerChunk)) * sizeof(T) +
               m_chunks.capacity() * sizeof(T *);
    }

private:
    std::unique_ptr<T[]> m_first;
    std::vector<T *> m_chunks;
    qsizetype m_size = 0;
};

template <typename T> using PerRow = ChunkedArray<T, ResultSet::kRowsPerChunk>;

// Room for the code units or bytes of cells, in blocks that never move (see kFirstBlockUnits):
// the smaller first ones and the blocks of cells of their own on the heap, full-size ones from the
// pool. The last allocation can be undone exactly; a full-size block it started is kept for the
// next one.
template <typename Char> class Arena
{
public:
    explicit Arena(PagePool &pool)
        : m_pool(pool)
    {
    }

    // Room left in the current block; take() hands it out in order.
    [[nodiscard]] qsizetype room() const { return m_end - m_next; }
    [[nodiscard]] Char *cursor() const { return m_next; }

    // n <= room().
    Char *take(qsizetype n)
    {
        m_last.kind = Allocation::Taken; // undoLast() needs no more
        m_last.start = m_next;
        m_next += n;
        return m_last.start;
    }

    // Starts a new block and takes n (at most kTextBlockUnits) from its start; the room left in
    // the current block goes unused. Throws std::bad_alloc.
    Char *takeFromNewBlock(qsizetype n)
    {
        const Last before{Allocation::NewBlock, nullptr, m_next, m_end, m_blockUnits};
        const qsizetype units = std::max(
            m_blockUnits == 0 ? kFirstBlockUnits : std::min(m_blockUnits * 2, ResultSet::kTextBlockUnits), n);
        Char *block = nullptr;
        if (units < ResultSet::kTextBlockUnits) {
            block = addHeapBlock(units);
        } else if (m_spare) {
            block = std::exchange(m_spare, nullptr);
        } else {
            block = m_pool.allocate<Char>(units);
        }
        m_blockUnits = units;
        m_next = block + n;
        m_end = block + units;
        m_last = before;
        m_last.start = block;
        return block;
    }

    // A block of exactly n for one cell; the current block stays current. Throws std::bad_alloc.
    Char *takeOwn(qsizetype n)
    {
        Char *block = addHeapBlock(n);
        m_last = {Allocation::Own, block, m_next, m_end, m_blockUnits};
        return block;
    }

    // Gives back the end of the last allocation, keeping its first `size`.
    void shrinkLast(qsizetype size)
    {
        if (m_last.kind == Allocation::Taken || m_last.kind == Allocation::NewBlock)
            m_next = m_last.start + size;
    }

    // Any of the above, by the rule at kFirstBlockUnits.
    Char *allocate(qsizetype n)
    {
        if (n <= room())
            return take(n);
        return n > kLargeCell ? takeOwn(n) : takeFromNewBlock(n);
    }

    // Undoes the last allocation; at most once after each.
    void undoLast()
    {
        switch (m_last.kind) {
        case Allocation::None:
            Q_ASSERT_X(false, "ResultSet", "nothing to undo");
            return;
        case Allocation::Taken:
            m_next = m_last.start;
            m_last = {};
            return;
        case Allocation::NewBlock:
            if (m_end - m_last.start == ResultSet::kTextBlockUnits)
                m_spare = m_last.start;
            else
                dropHeapBlock(m_last.start);
            break;
        case Allocation::Own:
            dropHeapBlock(m_last.start);
            break;
        }
        m_next = m_last.next;
        m_end = m_last.end;
        m_blockUnits = m_last.blockUnits;
        m_last = {};
    }

    // The pool's part is counted by the pool.
    [[nodiscard]] std::size_t heapBytes() const
    {
        return m_heapBytes + m_blocks.capacity() * sizeof(m_blocks[0]);
    }

private:
    Char *addHeapBlock(qsizetype units)
    {
        m_blocks.emplace_back(std::make_unique_for_overwrite<Char[]>(static_cast<std::size_t>(units)),
                              static_cast<std::size_t>(units));
        m_heapBytes += static_cast<std::size_t>(units) * sizeof(Char);
        return m_blocks.back().first.get();
    }
    void dropHeapBlock([[maybe_unused]] Char *block)
    {
        Q_ASSERT(m_blocks.back().first.get() == block);
        m_heapBytes -= m_blocks.back().second * sizeof(Char);
        m_blocks.pop_back();
    }

    enum class Allocation : quint8 { None, Taken, NewBlock, Own };
    // What undoLast() needs: the allocation and the state before it.
    struct Last
    {
        Allocation kind = Allocation::None;
        Char *start = nullptr;
        Char *next = nullptr;
        Char *end = nullptr;
        qsizetype blockUnits = 0;
    };

    PagePool &m_pool;
    // The blocks on the heap, with their sizes.
    std::vector<std::pair<std::unique_ptr<Char[]>, std::size_t>> m_blocks;
    Char *m_next = nullptr; // the room of the current block
    Char *m_end = nullptr;
    qsizetype m_blockUnits = 0; // size of the current block
    std::size_t m_heapBytes = 0;
    Char *m_spare = nullptr; // a full-size block given back by undoLast()
    Last m_last;
};

// The cells of a Text or Blob column: their code units (or bytes) packed into an arena, and per row
// the 16-bit end of the cell within its segment. A segment is a run of rows whose cells lie back to
// back from a base address in one block; a new one starts where a cell moves on to a new block.
// A cell of a row r is [end(r - 1), end(r)) from its segment's base, starting at 0 in the first row
// of a segment. A cell with a block of its own is a segment of one row whose size the segment keeps
// (it may exceed 16 bits); the next row starts a new segment. Null and empty cells take no room,
// only their end position (the end of the cell before).
//
// Invariant while the last segment is not a cell's own: its base + m_end is the arena's cursor, so
// a cell that fits in the room left continues the segment.
template <typename Char> class PackedCells
{
public:
    struct Cell
    {
        const Char *data;
        qsizetype size;
    };

    explicit PackedCells(PagePool &pool)
        : m_pool(pool)
        , m_arena(pool)
    {
        m_segments.push_back({0, nullptr, kShared});
    }

    // Makes room for rows up to `capacity` (see ChunkedArray::grow), before the first of them begins.
    void grow(qsizetype capacity)
    {
        m_ends.grow(capacity, m_pool);
        m_rowEnds = m_ends.lastChunk();
        // The segment that holds the new chunk's first row is the current one or a later one.
        while (m_firstSegment.size() < m_ends.chunkCount())
            m_firstSegment.push_back(m_segments.size() - 1);
    }

    // beginRow() for the first row this store holds, the rows before it being held elsewhere.
    void beginFirstRow(qsizetype row)
    {
        m_segments.push_back({row, m_arena.cursor(), kShared});
        m_end = 0;
        beginRow(row);
    }

    void beginRow(qsizetype row)
    {
        if (m_segments.back().ownSize != kShared) {
            m_segments.push_back({row, m_arena.cursor(), kShared});
            m_end = 0;
        }
        m_rowSegments = m_segments.size();
        m_rowStart = m_end;
        m_rowHeld = false;
        m_rowEnds[slot(row)] = static_cast<quint16>(m_end);
    }

    // Stores the cell of the row being built, whose cell is empty (not set, or undone).
    void set(qsizetype row, const Char *data, qsizetype n)
    {
        if (n == 0)
            return;
        if (n > m_arena.room()) {
            CopyBytes(reserve(row, n), data, static_cast<std::size_t>(n) * sizeof(Char));
            commit(row, n);
            return;
        }
        Q_ASSERT(m_segments.back().base + m_end == m_arena.cursor());
        CopyBytes(m_arena.take(n), data, static_cast<std::size_t>(n) * sizeof(Char));
        m_end += n;
        m_rowEnds[slot(row)] = static_cast<quint16>(m_end);
        m_rowHeld = true;
    }

    // set() in two steps, for a cell whose size is known once it is written: room for up to n
    // (n > 0), then commit() with the size written.
    [[nodiscard]] Char *reserve(qsizetype row, qsizetype n)
    {
        if (n <= m_arena.room()) {
            Q_ASSERT(m_segments.back().base + m_end == m_arena.cursor());
            return m_arena.take(n);
        }
        if (n > kLargeCell) {
            Char *target = m_arena.takeOwn(n);
            m_segments.push_back({row, target, n});
            return target;
        }
        Char *target = m_arena.takeFromNewBlock(n);
        m_segments.push_back({row, target, kShared});
        m_end = 0;
        return target;
    }
    void commit(qsizetype row, qsizetype size)
    {
        m_arena.shrinkLast(size);
        if (m_segments.back().ownSize != kShared)
            m_segments.back().ownSize = size;
        else
            m_end += size;
        m_rowEnds[slot(row)] = static_cast<quint16>(m_end);
        m_rowHeld = true;
    }

    // Undoes set() of the row being built.
    void undo(qsizetype row)
    {
        if (m_rowHeld)
            m_arena.undoLast();
        m_rowHeld = false;
        m_segments.resize(m_rowSegments);
        m_end = m_rowStart;
        m_rowEnds[slot(row)] = static_cast<quint16>(m_end);
    }

    [[nodiscard]] Cell at(qsizetype row) const
    {
        const Segment &s = m_segments[segmentIndex(row)];
        return cellOf(s, row, row == s.firstRow ? 0 : m_ends[row - 1]);
    }

    // The first row in [from, to) for which match(row, cell) is true, or -1; reads the rows in order
    // without looking each one's segment up.
    template <typename Match> [[nodiscard]] qsizetype find(qsizetype from, qsizetype to, Match &&match) const
    {
        if (from >= to)
            return -1;
        std::size_t s = segmentIndex(from);
        qsizetype previousEnd = from == 0 ? 0 : m_ends[from - 1];
        for (qsizetype row = from; row < to; ++row) {
            while (s + 1 < m_segments.size() && m_segments[s + 1].firstRow <= row)
                ++s;
            const Segment &segment = m_segments[s];
            const Cell cell = cellOf(segment, row, row == segment.firstRow ? 0 : previousEnd);
            previousEnd = m_ends[row];
            if (match(row, cell))
                return row;
        }
        return -1;
    }

    [[nodiscard]] std::size_t heapBytes() const
    {
        return m_ends.heapBytes() + m_arena.heapBytes() + m_segments.capacity() * sizeof(Segment) +
               m_firstSegment.capacity() * sizeof(std::size_t);
    }

private:
    static constexpr qsizetype kShared = -1;

    struct Segment
    {
        qsizetype firstRow;
        const Char *base;
        qsizetype ownSize; // kShared, or the size of the one cell that has this block of its own
    };

    static qsizetype slot(qsizetype row) { return row % ResultSet::kRowsPerChunk; }

    [[nodiscard]] Cell cellOf(const Segment &s, qsizetype row, qsizetype start) const
    {
        if (s.ownSize != kShared) {
            Q_ASSERT(row == s.firstRow);
            return {s.base, s.ownSize};
        }
        return {s.base + start, m_ends[row] - start};
    }

    // The last segment that starts at or before row.
    [[nodiscard]] std::size_t segmentIndex(qsizetype row) const
    {
        const auto chunk = static_cast<std::size_t>(row / ResultSet::kRowsPerChunk);
        const std::size_t low = m_firstSegment[chunk];
        const std::size_t high =
            chunk + 1 < m_firstSegment.size() ? m_firstSegment[chunk + 1] + 1 : m_segments.size();
        const auto first = m_segments.begin();
        const auto it =
            std::upper_bound(first + static_cast<qsizetype>(low) + 1, first + static_cast<qsizetype>(high),
                             row, [](qsizetype r, const Segment &s) { return r < s.firstRow; });
        return static_cast<std::size_t>(it - first) - 1;
    }

    PagePool &m_pool;
    Arena<Char> m_arena;
    PerRow<quint16> m_ends;
    quint16 *m_rowEnds = nullptr;            // the chunk of the row being built
    std::vector<Segment> m_segments;         // ascending firstRow
    std::vector<std::size_t> m_firstSegment; // per chunk: the segment that holds its first row
    qsizetype m_end = 0;                     // end of the last shared segment's cells
    // The state when the row being built began, for undo().
    std::size_t m_rowSegments = 0;
    qsizetype m_rowStart = 0;
    bool m_rowHeld = false; // the row being built holds an allocation
};

// Cells of Integer/Real storage held as text (see the layout note at the top).
class TextStore
{
public:
    explicit TextStore(PagePool &pool)
        : m_arena(pool)
    {
    }

    [[nodiscard]] bool empty() const { return m_entries.empty(); }

    // The text kept for row, if there is one.
    [[nodiscard]] bool find(qsizetype row, QStringView &out) const
    {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), row,
                                         [](const Entry &e, qsizetype r) { return e.row < r; });
        if (it == m_entries.end() || it->row != row)
            return false;
        out = QStringView(it->text, it->size);
        return true;
    }

    // row is after every row kept.
    void append(qsizetype row, QStringView text)
    {
        char16_t *target = nullptr;
        if (!text.isEmpty()) {
            target = m_arena.allocate(text.size());
            std::memcpy(target, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
        }
        m_entries.push_back({row, target, text.size()});
    }

    // Undoes append() for the row being built, if it made one.
    void undo(qsizetype row)
    {
        if (m_entries.empty() || m_entries.back().row != row)
            return;
        if (m_entries.back().size > 0)
            m_arena.undoLast();
        m_entries.pop_back();
    }

    [[nodiscard]] std::size_t heapBytes() const
    {
        return m_arena.heapBytes() + m_entries.capacity() * sizeof(Entry);
    }

private:
    struct Entry
    {
        qsizetype row;
        const char16_t *text;
        qsizetype size;
    };
    std::vector<Entry> m_entries; // ascending rows
    Arena<char16_t> m_arena;
};


} // namespace ColumnStorage
