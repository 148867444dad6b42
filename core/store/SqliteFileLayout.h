// SqliteFileLayout: how the pages of a SQLite file that is not trusted (a damaged message
// database) are laid out: their size, the bytes reserved at the end of each, how many whole pages
// the file holds, and the pages on its free list; found from the file's bytes alone. Used by
// SqliteLeafPages (and through it by SqliteSalvage, to read a file whose header lies, and by
// SqliteLeafCarry) and by SqliteFileImage. One thread at a time (the caller's).
//
// What SqliteFileLayout::of() promises:
// - The header (the first 100 bytes: "SQLite format 3\0", the page size at 16, the bytes reserved
//   at 20) is taken at its word only when the file bears it out: the file is a whole number of
//   such pages, page 1 is a B-tree page laid out for that size and those reserved bytes, and so
//   is a table leaf page among the first 257 (laid out: as SQLite fills a page, its cells and
//   free blocks sharing no byte and reaching the end of the usable bytes). Then fromHeader.
// - Else the pages decide. Each page size from 512 to 65536 is tried, with no bytes reserved, with
//   those the header says, and with those each page's content shows; the size and reserved bytes
//   under which the largest share of the pages looked at is laid out win (a share, so that a large
//   size is not favoured for having fewer pages); of two with the same share, the header's, else
//   the smaller size. A layout wins only with two pages laid out (one, in a file of one page).
//   At most 256 pages a size are looked at: all of them, or the first 128 (where a file that grew
//   by a hole past its pages has them) and 128 spread over the rest. When the pages show the
//   header's layout, or none, the header's is taken all the same (fromHeader).
// - None when neither shows a SQLite file: no header that reads as one (its magic, a page size
//   that is a power of two from 512 to 65536, at least 480 bytes a page left by the bytes it
//   reserves) and no pages laid out.
// - pageCount is the file's whole pages; a part of a page at its end is not one.
// - The free list is known only from a header that reads as SQLite's: it is followed from the
//   first trunk page the header names, each trunk page once, and only page numbers within the
//   file are taken.
// - Reads go through the source handed in, never past the file's size: its header once, at most
//   256 pages a page size, 257 more to check the header's layout, and the free list's trunk
//   pages. They are made under a SqliteLayoutProbe, so that a source that counts failed reads
//   against its file (SqliteFileImage) does not count these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Fills `out` with the `size` bytes of a file at `offset`; false when they are not all in the
// file or cannot be read.
using SqliteByteSource = std::function<bool(uint64_t offset, size_t size, std::string& out)>;

// A set of page numbers, one bit a page up to the highest.
class SqlitePageSet {
  public:
    // Adds page n: whether it was not there yet.
    bool insert(uint32_t n);
    size_t count(uint32_t n) const { return n < bits_.size() && bits_[n] ? 1 : 0; }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }

  private:
    std::vector<bool> bits_;
    size_t size_ = 0;
};

// How the pages of a file are laid out.
struct SqliteFileLayout {
    uint32_t pageSize = 0;
    uint32_t usableSize = 0;  // the page size less the bytes reserved at each page's end
    uint32_t pageCount = 0;   // whole pages in the file
    bool fromHeader = false;  // as the file's header says (else as its pages show)
    SqlitePageSet freePages;  // pages on the free list (known only from the header)
    // What the file's header says, when it reads as a SQLite header (else 0): when these are
    // not the page size and reserved bytes above, the pages showed otherwise.
    uint32_t headerPageSize = 0;
    uint32_t headerReserved = 0;

    // The layout of a file of `fileSize` bytes read through `source`, as promised above.
    static std::optional<SqliteFileLayout> of(uint64_t fileSize, const SqliteByteSource& source);
};

// While one lives, the reads made on its thread are those of a probe of a file's layout (or of
// other evidence looked at once before a file is read, SqliteFileImage's), not of its rows.
class SqliteLayoutProbe {
  public:
    SqliteLayoutProbe();
    ~SqliteLayoutProbe();
    SqliteLayoutProbe(const SqliteLayoutProbe&) = delete;
    SqliteLayoutProbe& operator=(const SqliteLayoutProbe&) = delete;

    // Whether a probe is under way on this thread.
    static bool underWay();
};
