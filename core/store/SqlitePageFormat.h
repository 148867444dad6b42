// SqlitePageFormat: the pieces of a SQLite file's pages as the salvage of a damaged file decodes
// them: big-endian integers, varints, a B-tree page's header and cell pointers, and where a cell
// lies. Shared by the inference of a file's layout (SqliteFileLayout) and the reading of its pages
// (SqliteLeafPages). Every function takes the bytes it may read and reads none past them. Pure
// functions: any thread.
//
// B-tree page header, at byte 0 of its page (byte 100 on page 1; all integers big-endian)
//   0    1  kind: 2 index inner, 5 table inner, 10 index leaf, 13 table leaf
//   1    2  first free block (each: 2 bytes the next one's offset, 2 bytes its size)
//   3    2  cells
//   5    2  start of the cell content (0: 65536)
//   7    1  fragmented free bytes
//   8    4  (inner pages only) right-most child
//   then 2 bytes per cell: the cell's offset in the page
//
// Cells, with U the usable size of a page (its size less the bytes reserved at its end)
//   table inner  4 bytes left child, varint row id
//   table leaf   varint payload size P, varint row id, payload, [4 bytes first overflow page]
//   index inner  4 bytes left child, varint P, payload, [4 bytes first overflow page]
//   index leaf   varint P, payload, [4 bytes first overflow page]
//   The payload's part L in the cell, with X = U - 35 on a table leaf (else
//   (U - 12) * 64 / 255 - 23), M = (U - 12) * 32 / 255 - 23 and K = M + (P - M) % (U - 4):
//   L = P when P <= X, else K when K <= X, else M; the rest lies on overflow pages.
// Overflow page: 4 bytes next overflow page (0: the last), then U - 4 bytes of payload.
//
// Varint: 1 to 9 bytes; each of the first 8 gives 7 bits and has its top bit set when more
// follow; a 9th gives all its 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sqlite_page {

// No page of a SQLite file has fewer usable bytes.
inline constexpr uint32_t kMinUsable = 480;

inline uint32_t be16(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}
inline uint32_t be32(std::string_view b, size_t at) {
    return be16(b, at) << 16 | be16(b, at + 2);
}

// Reads a varint at `at` of `b`, moving `at` past it; none when it runs past the end.
std::optional<uint64_t> varint(std::string_view b, size_t& at);

inline bool isPageKind(uint8_t k) {
    return k == 2 || k == 5 || k == 10 || k == 13;
}
inline bool isInner(uint8_t k) {
    return k == 2 || k == 5;
}
// The size of the header of a B-tree page of that kind.
inline size_t headerSize(uint8_t k) {
    return isInner(k) ? 12 : 8;
}

// Whether a page's B-tree header (at `at`) and cell pointers are in bounds of a page of `usable`
// bytes (the page's first `usable` bytes are read).
bool plausibleBtreePage(std::string_view page, size_t at, uint32_t usable);

// The part of a payload of `size` bytes that lies in its cell, on a page of `usable` bytes: of a
// table leaf page, or of an index page.
uint64_t localSize(uint64_t size, uint32_t usable, bool tableLeaf);

// Where a cell of a B-tree page lies, and what it names.
struct CellExtent {
    size_t end = 0;              // past its last byte
    uint32_t child = 0;          // on an inner page: the child page left of it
    uint32_t overflow = 0;       // the first overflow page of its payload (0: none)
    uint64_t overflowPages = 0;  // how many pages the rest of its payload takes
};

// The cell at `cell` of the page `p` (its usable bytes) of kind `kind`; none when it runs past
// those bytes.
std::optional<CellExtent> cellExtent(std::string_view p, uint8_t kind, size_t cell);

}  // namespace sqlite_page
