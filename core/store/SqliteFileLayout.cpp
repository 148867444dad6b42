#include "core/store/SqliteFileLayout.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "core/store/SqlitePageFormat.h"

// File header, the first 100 bytes of page 1 (integers big-endian)
//   0   16  "SQLite format 3\0"
//   16   2  page size (1: 65536)
//   20   1  bytes reserved at the end of each page
//   32   4  first free-list trunk page (0: none)
//   36   4  free-list pages in all
// Free-list trunk page: 4 bytes next trunk, 4 bytes count N, N page numbers of free pages.
// The B-tree pages read here are laid out as SqlitePageFormat.h tells.

namespace {

using sqlite_page::be16;
using sqlite_page::be32;
using sqlite_page::cellExtent;
using sqlite_page::CellExtent;
using sqlite_page::headerSize;
using sqlite_page::isInner;
using sqlite_page::isPageKind;
using sqlite_page::kMinUsable;
using sqlite_page::localSize;
using sqlite_page::plausibleBtreePage;
using sqlite_page::varint;

thread_local unsigned probesUnderWay = 0;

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
    const size_t pointers = at + headerSize(kind);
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
    const size_t pointers = at + headerSize(kind);
    const uint32_t cells = be16(page, at + 3);
    if (pointers + 2 * size_t(cells) > size) return std::nullopt;
    // A payload that stays in its cell with the most bytes reserved stays there with fewer.
    const uint32_t least = std::max(kMinUsable, size - std::min<uint32_t>(size, 255));
    size_t end = 0;
    for (uint32_t i = 0; i < cells; ++i) {
        size_t cell = be16(page, pointers + 2 * size_t(i));
        if (isInner(kind)) cell += 4;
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
std::optional<SqliteFileLayout> layoutOfPages(uint64_t fileSize, const SqliteByteSource& source,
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
bool fitsFile(const SqliteFileLayout& layout, uint64_t fileSize, const SqliteByteSource& source) {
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
                          const SqliteByteSource& source) {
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

}  // namespace

SqliteLayoutProbe::SqliteLayoutProbe() {
    ++probesUnderWay;
}

SqliteLayoutProbe::~SqliteLayoutProbe() {
    --probesUnderWay;
}

bool SqliteLayoutProbe::underWay() {
    return probesUnderWay > 0;
}

bool SqlitePageSet::insert(uint32_t n) {
    if (n >= bits_.size()) bits_.resize(size_t(n) + 1);
    if (bits_[n]) return false;
    bits_[n] = true;
    ++size_;
    return true;
}

std::optional<SqliteFileLayout> SqliteFileLayout::of(uint64_t fileSize,
                                                     const SqliteByteSource& source) {
    const SqliteLayoutProbe probe;
    static constexpr char kMagic[] = "SQLite format 3";
    std::string header;
    const bool hasHeader = fileSize >= 100 && source(0, 100, header) &&
                           std::memcmp(header.data(), kMagic, sizeof kMagic) == 0;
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
