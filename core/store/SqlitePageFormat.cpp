/*
 * Decodes parts of a B-tree page from bytes that may be damaged, checking bounds before each read.
 * cellExtent builds on varint and localSize to find where a cell ends and which pages it names;
 * plausibleBtreePage checks the header and cell pointers, not the cells' contents.
 */
#include "core/store/SqlitePageFormat.h"

namespace sqlite_page {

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

bool plausibleBtreePage(std::string_view page, size_t at, uint32_t usable) {
    if (page.size() < at + 12 || usable > page.size()) return false;
    const uint8_t kind = uint8_t(page[at]);
    if (!isPageKind(kind)) return false;
    const uint32_t cells = be16(page, at + 3);
    uint32_t content = be16(page, at + 5);
    // A start of 0 thus passes only with 65536 usable bytes.
    if (content == 0) content = 65536;
    const size_t pointersEnd = at + headerSize(kind) + 2 * size_t(cells);
    if (pointersEnd > usable || (cells > 0 && content < pointersEnd) || content > usable)
        return false;
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t cell = be16(page, at + headerSize(kind) + 2 * i);
        if (cell < pointersEnd || cell >= usable) return false;
    }
    return true;
}

uint64_t localSize(uint64_t size, uint32_t usable, bool tableLeaf) {
    const uint64_t x = tableLeaf ? usable - 35 : (uint64_t(usable) - 12) * 64 / 255 - 23;
    if (size <= x) return size;
    // With 1024 usable bytes, a 3000-byte payload exceeds a table leaf's x of 989; m is 103 and k
    // is 103 + 2897 % 1020 = 960, so 960 bytes stay.
    const uint64_t m = (uint64_t(usable) - 12) * 32 / 255 - 23;
    const uint64_t k = m + (size - m) % (usable - 4);
    return k <= x ? k : m;
}

std::optional<CellExtent> cellExtent(std::string_view p, uint8_t kind, size_t cell) {
    CellExtent e;
    size_t at = cell;
    if (isInner(kind)) {
        // The size is tested first, as the unsigned subtraction would wrap on fewer than 4 bytes.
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
    // A varint that was read leaves at within the page, so this subtraction cannot wrap.
    if (local + (overflows ? 4 : 0) > p.size() - at) return std::nullopt;
    at += size_t(local);
    if (overflows) {
        e.overflow = be32(p, at);
        at += 4;
        // Rounds up: 2040 bytes left over, at 1020 a page, take 2 pages.
        e.overflowPages = (*first - local + usable - 5) / (usable - 4);
    }
    e.end = at;
    return e;
}

}  // namespace sqlite_page
