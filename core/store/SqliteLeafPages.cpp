#include "core/store/SqliteLeafPages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "core/store/SqliteFileImage.h"

// The bytes read here (all integers big-endian):
//
// File header, the first 100 bytes of page 1
//   0   16  "SQLite format 3\0"
//   16   2  page size (1: 65536)
//   20   1  bytes reserved at the end of each page
//   24   4  change counter
//   28   4  size in pages (valid when bytes 92..95 equal the change counter)
//   32   4  first free-list trunk page (0: none)
//   36   4  free-list pages in all
//
// B-tree page header, at byte 0 of its page (byte 100 on page 1)
//   0    1  kind: 2 index inner, 5 table inner, 10 index leaf, 13 table leaf
//   1    2  first free block
//   3    2  cells
//   5    2  start of the cell content (0: 65536)
//   7    1  fragmented free bytes
//   8    4  (inner pages only) right-most child
//   then 2 bytes per cell: the cell's offset in the page
//
// Table leaf cell
//   varint   payload size P
//   varint   row id
//   L bytes  the payload's first part, where with U the usable size, X = U - 35,
//            M = (U - 12) * 32 / 255 - 23 and K = M + (P - M) % (U - 4):
//            L = P when P <= X, else K when K <= X, else M
//   4 bytes  (when L < P) the first overflow page
// Overflow page: 4 bytes next overflow page (0: the last), then U - 4 bytes of payload.
// Free-list trunk page: 4 bytes next trunk, 4 bytes count N, N page numbers of free pages.
//
// Write-ahead journal ("<file>-wal"): a 32-byte header, then frames of a 24-byte header and a page
//   header  0 magic 0x377f0682 (checksums of little-endian words) or 0x377f0683 (big-endian),
//           4 version, 8 page size, 12 checkpoint count, 16 salt 1, 20 salt 2,
//           24 checksum 1, 28 checksum 2 (over bytes 0..23)
//   frame   0 page number, 4 the file's size in pages after a commit (0: not a commit),
//           8 salt 1, 12 salt 2 (as the header's), 16 checksum 1, 20 checksum 2 (over the
//           frame's bytes 0..7 and its page, going on from the previous frame's checksums)
//   Checksum over 32-bit words x: s0 += x[i] + s1; s1 += x[i+1] + s0, for each pair.
//
// Varint: 1 to 9 bytes; each of the first 8 gives 7 bits and has its top bit set when more
// follow; a 9th gives all its 8 bits.
//
// Record: varint header size H (counting itself), serial types as varints up to byte H, then
// the values in column order. Serial type: 0 NULL; 1, 2, 3, 4, 6, 8 bytes a signed integer
// (types 1-4, 5, 6); 7 an 8-byte IEEE double; 8 the integer 0; 9 the integer 1; 10, 11 unused;
// N >= 12 even a blob of (N - 12) / 2 bytes; N >= 13 odd a text of (N - 13) / 2 bytes.

namespace {

constexpr uint32_t kMinUsable = 480;

uint32_t be16(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}
uint32_t be32(std::string_view b, size_t at) {
    return be16(b, at) << 16 | be16(b, at + 2);
}

// Reads a varint at `at` of `b`, moving `at` past it; none when it runs past the end.
std::optional<uint64_t> varint(std::string_view b, size_t& at) {
    uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= b.size()) return std::nullopt;
        const uint8_t c = uint8_t(b[at++]);
        if (i == 8) return v << 8 | c;
        v = v << 7 | (c & 0x7f);
        if (!(c & 0x80)) return v;
    }
    return v;
}

bool isPageKind(uint8_t k) {
    return k == 2 || k == 5 || k == 10 || k == 13;
}

// Whether a page's B-tree header (at `at`) and cell pointers are in bounds of a page of `usable`
// bytes.
bool plausibleBtreePage(std::string_view page, size_t at, uint32_t usable) {
    if (page.size() < at + 12 || usable > page.size()) return false;
    const uint8_t kind = uint8_t(page[at]);
    if (!isPageKind(kind)) return false;
    const size_t header = (kind == 2 || kind == 5) ? 12 : 8;
    const uint32_t cells = be16(page, at + 3);
    uint32_t content = be16(page, at + 5);
    if (content == 0) content = 65536;
    const size_t pointersEnd = at + header + 2 * size_t(cells);
    if (pointersEnd > usable || (cells > 0 && content < pointersEnd) || content > usable)
        return false;
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t cell = be16(page, at + header + 2 * i);
        if (cell < pointersEnd || cell >= usable) return false;
    }
    return true;
}

// The part of a payload of `size` bytes that lies in its cell, on a page of `usable` bytes: of a
// table leaf page, or of an index page.
uint64_t localSize(uint64_t size, uint32_t usable, bool tableLeaf) {
    const uint64_t x = tableLeaf ? usable - 35 : (uint64_t(usable) - 12) * 64 / 255 - 23;
    if (size <= x) return size;
    const uint64_t m = (uint64_t(usable) - 12) * 32 / 255 - 23;
    const uint64_t k = m + (size - m) % (usable - 4);
    return k <= x ? k : m;
}

// Where a cell of a B-tree page lies, and what it names.
struct CellExtent {
    size_t end = 0;              // past its last byte
    uint32_t child = 0;          // on an inner page: the child page left of it
    uint32_t overflow = 0;       // the first overflow page of its payload (0: none)
    uint64_t overflowPages = 0;  // how many pages the rest of its payload takes
};

// The cell at `cell` of the page `p` (its usable bytes) of kind `kind`; none when it runs past
// those bytes.
std::optional<CellExtent> cellExtent(std::string_view p, uint8_t kind, size_t cell) {
    CellExtent e;
    size_t at = cell;
    if (kind == 2 || kind == 5) {
        if (p.size() < 4 || at > p.size() - 4) return std::nullopt;
        e.child = be32(p, at);
        at += 4;
    }
    const std::optional<uint64_t> first = varint(p, at);  // the payload's size, or the row id
    if (!first) return std::nullopt;
    if (kind == 5) {
        e.end = at;
        return e;
    }
    if (kind == 13 && !varint(p, at)) return std::nullopt;
    const uint32_t usable = uint32_t(p.size());
    const uint64_t local = localSize(*first, usable, kind == 13);
    const bool overflows = local < *first;
    if (local + (overflows ? 4 : 0) > p.size() - at) return std::nullopt;
    at += size_t(local);
    if (overflows) {
        e.overflow = be32(p, at);
        at += 4;
        e.overflowPages = (*first - local + usable - 5) / (usable - 4);
    }
    e.end = at;
    return e;
}

// Whether the page `p` (its usable bytes) reads, from its B-tree header at `at`, as SQLite lays a
// B-tree page out: the header, cell pointers and cells within the usable bytes, no two cells or
// free blocks sharing a byte, and the content reaching the end of the usable bytes. SQLite fills
// a page from that end down: its last cell or free block ends there, but for the few bytes the
// header counts as fragmented; an empty page's content starts there. Read at another page size,
// or with other bytes reserved, a page of a SQLite file shows none of this.
bool laidOut(std::string_view p, size_t at) {
    const uint32_t usable = uint32_t(p.size());
    if (!plausibleBtreePage(p, at, usable)) return false;
    const uint8_t kind = uint8_t(p[at]);
    const size_t pointers = at + ((kind == 2 || kind == 5) ? 12 : 8);
    const uint32_t cells = be16(p, at + 3);
    if (cells == 0) {
        const uint32_t content = be16(p, at + 5);
        return (content == 0 ? 65536 : content) == usable;
    }
    std::vector<std::pair<size_t, size_t>> spans;  // cells and free blocks
    spans.reserve(cells);
    for (uint32_t i = 0; i < cells; ++i) {
        const size_t cell = be16(p, pointers + 2 * size_t(i));
        const std::optional<CellExtent> e = cellExtent(p, kind, cell);
        if (!e) return false;
        spans.emplace_back(cell, e->end);
    }
    const size_t pointersEnd = pointers + 2 * size_t(cells);
    for (size_t block = be16(p, at + 1); block != 0;) {
        if (block < pointersEnd || block + 4 > usable) return false;
        const size_t size = be16(p, block + 2);
        if (size < 4 || size > usable - block) return false;
        spans.emplace_back(block, block + size);
        const size_t next = be16(p, block);
        if (next != 0 && next < block + size) return false;  // in order: the list ends
        block = next;
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return false;
    return usable - spans.back().second <= uint8_t(p[at + 7]);
}

// The bytes reserved at the end of a page that its content shows, read at its page size (the
// whole `page`): what lies past the last of its cells and free blocks whose place does not
// depend on them. None when that shows nothing a SQLite file may reserve.
std::optional<uint32_t> reservedShown(std::string_view page, size_t at) {
    const uint32_t size = uint32_t(page.size());
    if (size < at + 12 || size <= kMinUsable) return std::nullopt;
    const uint8_t kind = uint8_t(page[at]);
    if (!isPageKind(kind)) return std::nullopt;
    const size_t pointers = at + ((kind == 2 || kind == 5) ? 12 : 8);
    const uint32_t cells = be16(page, at + 3);
    if (pointers + 2 * size_t(cells) > size) return std::nullopt;
    // A payload that stays in its cell with the most bytes reserved stays there with fewer.
    const uint32_t least = std::max(kMinUsable, size - std::min<uint32_t>(size, 255));
    size_t end = 0;
    for (uint32_t i = 0; i < cells; ++i) {
        size_t cell = be16(page, pointers + 2 * size_t(i));
        if (kind == 2 || kind == 5) cell += 4;
        const std::optional<uint64_t> first = varint(page, cell);
        if (!first) continue;
        if (kind == 5) {
            end = std::max(end, cell);
            continue;
        }
        if (kind == 13 && !varint(page, cell)) continue;
        if (localSize(*first, least, kind == 13) < *first || *first > size - cell) continue;
        end = std::max(end, cell + size_t(*first));
    }
    for (size_t block = be16(page, at + 1), n = 0; block != 0 && block + 4 <= size && n < size / 4;
         ++n) {
        end = std::max(end, block + be16(page, block + 2));
        const size_t next = be16(page, block);
        if (next <= block) break;
        block = next;
    }
    if (end == 0 || end > size || size - end > 255 || end < kMinUsable) return std::nullopt;
    return uint32_t(size - end);
}

// The pages looked at of a file of `pages` pages: all of them, or 256: the first 128 (where a
// file that grew past what it holds, or was extended by a hole, has its pages) and 128 spread
// over the rest.
std::vector<uint32_t> samplePages(uint64_t pages) {
    constexpr uint64_t kMost = 256, kFirst = 128;
    std::vector<uint32_t> out;
    if (pages <= kMost) {
        for (uint32_t n = 1; n <= pages; ++n) out.push_back(n);
        return out;
    }
    for (uint32_t n = 1; n <= kFirst; ++n) out.push_back(n);
    const uint64_t rest = pages - kFirst, spread = kMost - kFirst;
    for (uint64_t i = 1; i <= spread; ++i)
        out.push_back(uint32_t(kFirst + (i * rest + spread - 1) / spread));
    return out;
}

// The page size and bytes reserved that the pages of a file of `fileSize` bytes show: of each
// page size, with no bytes reserved, those the header says (`said`), and those each page's
// content shows, the one with the largest share of its pages laid out as SQLite lays pages out
// (laidOut); of two with the same share, the header's, else the smaller. None when none shows
// two such pages (one, in a file of one page). At most 256 pages are looked at per size.
std::optional<SqliteFileLayout> layoutOfPages(uint64_t fileSize,
                                              const SqliteLeafPages::Source& source,
                                              const std::optional<SqliteFileLayout>& said) {
    struct Found {
        uint32_t size = 0, reserved = 0;
        uint64_t laid = 0, looked = 1;
        bool said = false;
    };
    std::optional<Found> best;
    std::string page;
    for (uint32_t size = 512; size <= 65536; size *= 2) {
        const uint64_t pages = fileSize / size;
        if (pages == 0) break;
        std::map<uint32_t, uint64_t> laid;  // pages laid out, by the bytes reserved
        uint64_t looked = 0;
        for (uint32_t n : samplePages(pages)) {
            if (!source(uint64_t(n - 1) * size, size, page) || page.size() != size) continue;
            ++looked;
            const size_t at = n == 1 ? 100 : 0;
            std::set<uint32_t> reserved = {0};
            if (said && said->pageSize == size) reserved.insert(size - said->usableSize);
            if (const std::optional<uint32_t> shown = reservedShown(page, at))
                reserved.insert(*shown);
            for (uint32_t r : reserved)
                if (laidOut(std::string_view(page).substr(0, size - r), at)) ++laid[r];
        }
        for (const auto& [reserved, count] : laid) {
            if (count < std::min<uint64_t>(2, looked)) continue;
            const Found f{size, reserved, count, looked,
                          said && said->pageSize == size && said->usableSize == size - reserved};
            const uint64_t mine = f.laid * (best ? best->looked : 1);
            const uint64_t theirs = best ? best->laid * f.looked : 0;
            if (!best || mine > theirs || (mine == theirs && f.said && !best->said)) best = f;
        }
    }
    if (!best) return std::nullopt;
    return SqliteFileLayout{best->size, best->size - best->reserved,
                            uint32_t(std::min<uint64_t>(fileSize / best->size, UINT32_MAX)), false};
}

// Whether the layout the header says fits the file: the file is a whole number of its pages, its
// first page is a B-tree page laid out for it, and a table leaf page (of the first 257) is too.
bool fitsFile(const SqliteFileLayout& layout, uint64_t fileSize,
              const SqliteLeafPages::Source& source) {
    if (layout.pageCount == 0 || fileSize % layout.pageSize != 0) return false;
    std::string page;
    auto laid = [&](uint32_t n) {
        return source(uint64_t(n - 1) * layout.pageSize, layout.pageSize, page) &&
               page.size() == layout.pageSize &&
               laidOut(std::string_view(page).substr(0, layout.usableSize), n == 1 ? 100 : 0);
    };
    if (!laid(1)) return false;
    if (uint8_t(page[100]) == 13) return true;
    for (uint32_t n = 2; n <= std::min<uint32_t>(layout.pageCount, 257); ++n)
        if (laid(n) && uint8_t(page[0]) == 13) return true;
    return false;
}

// The pages on the free list named by the header, as far as its trunk pages read.
SqlitePageSet freePagesOf(std::string_view header, const SqliteFileLayout& layout,
                          const SqliteLeafPages::Source& source) {
    SqlitePageSet free;
    uint32_t trunk = be32(header, 32);
    std::string page;
    while (trunk >= 2 && trunk <= layout.pageCount && free.insert(trunk)) {
        if (!source(uint64_t(trunk - 1) * layout.pageSize, layout.pageSize, page)) break;
        const uint32_t count = be32(page, 4);
        if (count > (layout.usableSize - 8) / 4) break;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t leaf = be32(page, 8 + 4 * size_t(i));
            if (leaf >= 2 && leaf <= layout.pageCount) free.insert(leaf);
        }
        trunk = be32(page, 0);
    }
    return free;
}

bool valueOf(uint64_t type, std::string_view body, size_t& at, SqliteValue& out) {
    static constexpr std::array<size_t, 10> kIntSizes = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type == 10 || type == 11) return false;
    if (type >= 12) {
        const uint64_t length = (type - 12) / 2;
        if (length > body.size() - at) return false;
        out.kind = type % 2 ? SqliteValue::Kind::Text : SqliteValue::Kind::Blob;
        out.bytes.assign(body.substr(at, size_t(length)));
        at += size_t(length);
        return true;
    }
    const size_t size = kIntSizes[type];
    if (size > body.size() - at) return false;
    if (type == 0) {
        out.kind = SqliteValue::Kind::Null;
        return true;
    }
    if (type == 8 || type == 9) {
        out.kind = SqliteValue::Kind::Integer;
        out.integer = type == 9;
        return true;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v = v << 8 | uint8_t(body[at + i]);
    at += size;
    if (type == 7) {
        out.kind = SqliteValue::Kind::Real;
        std::memcpy(&out.real, &v, sizeof v);
        return true;
    }
    // Sign-extends the integer of `size` bytes.
    if (size < 8 && (v >> (8 * size - 1)) & 1) v |= ~uint64_t(0) << (8 * size);
    out.kind = SqliteValue::Kind::Integer;
    out.integer = int64_t(v);
    return true;
}

}  // namespace

std::optional<std::vector<SqliteValue>> sqliteRecordValues(std::string_view record) {
    size_t at = 0;
    const std::optional<uint64_t> headerSize = varint(record, at);
    if (!headerSize || *headerSize < at || *headerSize > record.size()) return std::nullopt;
    const std::string_view header = record.substr(0, size_t(*headerSize));
    std::vector<uint64_t> types;
    while (at < header.size()) {
        const std::optional<uint64_t> type = varint(header, at);
        if (!type) return std::nullopt;
        types.push_back(*type);
    }
    std::vector<SqliteValue> values(types.size());
    size_t body = header.size();
    for (size_t i = 0; i < types.size(); ++i)
        if (!valueOf(types[i], record, body, values[i])) return std::nullopt;
    return values;
}

std::optional<SqliteFileLayout> SqliteLeafPages::layoutOf(uint64_t fileSize, const Source& source) {
    static constexpr char kMagic[] = "SQLite format 3";
    std::string header;
    const bool hasHeader =
        source(0, 100, header) && std::memcmp(header.data(), kMagic, sizeof kMagic) == 0;
    uint32_t size = 0, reserved = 0;
    std::optional<SqliteFileLayout> said;
    if (hasHeader) {
        size = be16(header, 16);
        if (size == 1) size = 65536;
        reserved = uint8_t(header[20]);
        const bool powerOfTwo = size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
        if (powerOfTwo && size - reserved >= kMinUsable)
            said =
                SqliteFileLayout{size, size - reserved,
                                 uint32_t(std::min<uint64_t>(fileSize / size, UINT32_MAX)), true};
    }
    // The header's word is taken while the file bears it out; else the pages are read as they
    // show themselves laid out (and as the header says, when nothing else shows).
    std::optional<SqliteFileLayout> layout = said;
    if (!said || !fitsFile(*said, fileSize, source)) {
        std::optional<SqliteFileLayout> shown = layoutOfPages(fileSize, source, said);
        if (shown &&
            !(said && shown->pageSize == said->pageSize && shown->usableSize == said->usableSize))
            layout = std::move(shown);
    }
    if (!layout) return std::nullopt;
    if (hasHeader) {
        layout->headerPageSize = size;
        layout->headerReserved = reserved;
        layout->freePages = freePagesOf(header, *layout, source);
    }
    return layout;
}

std::optional<SqliteLeafPages> SqliteLeafPages::openFile(const std::string& path) {
    auto image = SqliteFileImage::open(path);
    if (image.isError()) return std::nullopt;
    return read(image.value()->size(), image.value()->source());
}

std::optional<SqliteLeafPages> SqliteLeafPages::read(uint64_t size, Source source) {
    std::optional<SqliteFileLayout> layout = layoutOf(size, source);
    if (!layout) return std::nullopt;
    return SqliteLeafPages(std::move(*layout), std::move(source));
}

SqliteLeafPages::JournalPages SqliteLeafPages::journalPages(uint64_t size, const Source& journal) {
    JournalPages out;
    std::string header;
    if (!journal(0, 32, header)) return out;
    const uint32_t magic = be32(header, 0);
    if ((magic & ~1u) != 0x377f0682) return out;
    const bool bigEndian = magic & 1;
    const uint32_t pageSize = be32(header, 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return out;
    auto word = [bigEndian](std::string_view b, size_t at) {
        const uint32_t v = be32(b, at);
        return bigEndian ? v : __builtin_bswap32(v);
    };
    uint32_t s0 = 0, s1 = 0;
    auto sum = [&](std::string_view b) {
        for (size_t i = 0; i + 8 <= b.size(); i += 8) {
            s0 += word(b, i) + s1;
            s1 += word(b, i + 4) + s0;
        }
    };
    sum(std::string_view(header).substr(0, 24));
    if (s0 != be32(header, 24) || s1 != be32(header, 28)) return out;
    // Every frame taken, in the journal's order; those up to the last commit count.
    std::vector<JournalPages::Frame>& frames = out.frames;
    size_t committed = 0;
    std::string frame;
    uint32_t index = 0;
    for (uint64_t at = 32;
         size >= 24 + uint64_t(pageSize) && at <= size - 24 - pageSize && index < UINT32_MAX;
         at += 24 + pageSize, ++index) {
        if (!journal(at, 24 + size_t(pageSize), frame)) break;
        const std::string_view f(frame);
        if (f.substr(8, 8) != std::string_view(header).substr(16, 8)) break;
        sum(f.substr(0, 8));
        sum(f.substr(24));
        if (s0 != be32(f, 16) || s1 != be32(f, 20)) break;
        const uint32_t page = be32(f, 0);
        if (page == 0) break;
        frames.push_back({page, index});
        if (const uint32_t pages = be32(f, 4); pages != 0) {
            committed = frames.size();
            out.pageCount = pages;
        }
    }
    frames.resize(committed);
    frames.shrink_to_fit();
    // By page number, each page's newest frame (the last of its frames in the journal's order).
    std::stable_sort(
        frames.begin(), frames.end(),
        [](const JournalPages::Frame& a, const JournalPages::Frame& b) { return a.page < b.page; });
    size_t kept = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i + 1 < frames.size() && frames[i + 1].page == frames[i].page) continue;
        frames[kept++] = frames[i];
    }
    frames.resize(kept);
    out.pageSize = frames.empty() ? 0 : pageSize;
    if (frames.empty()) out.pageCount = 0;
    return out;
}

std::optional<uint64_t> SqliteLeafPages::JournalPages::offsetOf(uint32_t page) const {
    const auto found = std::lower_bound(frames.begin(), frames.end(), page,
                                        [](const Frame& f, uint32_t p) { return f.page < p; });
    if (found == frames.end() || found->page != page) return std::nullopt;
    return offsetOfFrame(found->index);
}

bool SqlitePageSet::insert(uint32_t n) {
    if (n >= bits_.size()) bits_.resize(size_t(n) + 1);
    if (bits_[n]) return false;
    bits_[n] = true;
    ++size_;
    return true;
}

SqliteLeafPages::SqliteLeafPages(SqliteFileLayout layout, Source source)
    : layout_(std::move(layout)), source_(std::move(source)) {}

bool SqliteLeafPages::page(uint32_t number, std::string& out) const {
    if (number == 0 || number > layout_.pageCount) return false;
    return source_(uint64_t(number - 1) * layout_.pageSize, layout_.pageSize, out) &&
           out.size() == layout_.pageSize;
}

bool SqliteLeafPages::payloadOf(std::string_view head, uint64_t size, uint32_t overflow,
                                std::string& payload) const {
    payload.assign(head);
    if (payload.size() >= size) return true;
    const uint32_t perPage = layout_.usableSize - 4;
    if (overflowReads_.empty()) {
        overflowReads_.assign(size_t(layout_.pageCount) + 1, 0);
        lastChain_.assign(size_t(layout_.pageCount) + 1, 0);
    }
    const uint32_t chain = ++chains_;
    std::string page;
    // The chain has as many pages as the rest needs, each within the file, none twice, and
    // none that two chains read before (a page belongs to one chain; the second read is left
    // for a chain that a damaged cell's pointer joins half-way).
    while (payload.size() < size) {
        if (overflow < 2 || overflow > layout_.pageCount) return false;
        if (lastChain_[overflow] == chain || overflowReads_[overflow] >= 2) return false;
        lastChain_[overflow] = chain;
        ++overflowReads_[overflow];
        if (!this->page(overflow, page)) return false;
        const size_t take = size_t(std::min<uint64_t>(perPage, size - payload.size()));
        payload.append(page, 4, take);
        overflow = be32(page, 0);
    }
    return true;
}

std::vector<SqliteLeafRow> SqliteLeafPages::rowsOf(uint32_t number) const {
    std::vector<SqliteLeafRow> rows;
    std::string bytes;
    if (!page(number, bytes)) return rows;
    const std::string_view p = std::string_view(bytes).substr(0, layout_.usableSize);
    const size_t at = number == 1 ? 100 : 0;
    if (!plausibleBtreePage(p, at, layout_.usableSize) || uint8_t(p[at]) != 13) return rows;
    const uint32_t usable = layout_.usableSize;
    // No payload is longer than the file's pages could hold, nor than a row of the app's.
    const uint64_t longest =
        std::min(uint64_t(layout_.pageCount) * usable, SqliteLeafPages::kMaxRecordBytes);
    const uint32_t cells = be16(p, at + 3);
    // The bytes each cell taken lies on, by its first byte: cells never share bytes.
    std::map<size_t, size_t> taken;
    auto overlaps = [&taken](size_t begin, size_t end) {
        auto next = taken.lower_bound(begin);
        if (next != taken.end() && next->first < end) return true;
        return next != taken.begin() && std::prev(next)->second > begin;
    };
    std::string payload;
    for (uint32_t i = 0; i < cells; ++i) {
        const size_t begin = be16(p, at + 8 + 2 * size_t(i));
        size_t cell = begin;
        const std::optional<uint64_t> size = varint(p, cell);
        const std::optional<uint64_t> rowId = varint(p, cell);
        if (!size || !rowId || *size > longest) continue;
        const uint64_t local = localSize(*size, usable, true);
        const bool overflows = local < *size;
        if (local + (overflows ? 4 : 0) > p.size() - cell) continue;
        const size_t end = cell + size_t(local) + (overflows ? 4 : 0);
        if (overlaps(begin, end)) continue;
        taken.emplace(begin, end);
        const uint32_t first = overflows ? be32(p, cell + size_t(local)) : 0;
        if (!payloadOf(p.substr(cell, size_t(local)), *size, first, payload)) continue;
        std::optional<std::vector<SqliteValue>> values = sqliteRecordValues(payload);
        if (!values) continue;
        rows.push_back({int64_t(*rowId), std::move(*values)});
    }
    return rows;
}

void SqliteLeafPages::markTree(uint32_t root, std::vector<bool>& pages,
                               const std::function<bool()>& stop) const {
    if (pages.size() < size_t(layout_.pageCount) + 1) pages.resize(size_t(layout_.pageCount) + 1);
    std::vector<uint32_t> toRead = {root};
    std::optional<bool> tableTree;  // a tree of a table (else of an index), by its root
    std::string bytes, next;
    for (uint32_t read = 0; !toRead.empty();) {
        const uint32_t n = toRead.back();
        toRead.pop_back();
        if (n == 0 || n > layout_.pageCount || pages[n]) continue;
        if (++read % 256 == 0 && stop && stop()) return;
        if (!page(n, bytes)) continue;
        const std::string_view p = std::string_view(bytes).substr(0, layout_.usableSize);
        const size_t at = n == 1 ? 100 : 0;
        if (!plausibleBtreePage(p, at, layout_.usableSize)) continue;
        const uint8_t kind = uint8_t(p[at]);
        const bool table = kind == 5 || kind == 13;
        if (!tableTree) tableTree = table;
        if (*tableTree != table) continue;  // a damaged pointer into another kind of tree
        pages[n] = true;
        const bool inner = kind == 2 || kind == 5;
        const size_t pointers = at + (inner ? 12 : 8);
        const uint32_t cells = be16(p, at + 3);
        for (uint32_t i = 0; i < cells; ++i) {
            const std::optional<CellExtent> e =
                cellExtent(p, kind, be16(p, pointers + 2 * size_t(i)));
            if (!e) continue;
            if (inner) toRead.push_back(e->child);
            uint32_t overflow = e->overflow;
            for (uint64_t k = 0; k < e->overflowPages; ++k) {
                if (overflow < 2 || overflow > layout_.pageCount || pages[overflow]) break;
                pages[overflow] = true;
                if (!source_(uint64_t(overflow - 1) * layout_.pageSize, 4, next)) break;
                overflow = be32(next, 0);
            }
        }
        if (inner) toRead.push_back(be32(p, at + 8));
    }
}
