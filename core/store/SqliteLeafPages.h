// SqliteLeafPages: reads a SQLite file's pages straight from its bytes, without its schema or its
// B-trees, for the salvage of a damaged message database (SqliteSalvage, SqliteLeafCarry); the
// file's layout comes from SqliteFileLayout, which takes its header at its word only where the
// pages bear it out. It gives:
// - the rows of a table leaf page (rowsOf): each page looked at on its own, and a row taken only
//   when its cell, its record and its overflow pages read whole within the file;
// - the pages of a B-tree from its root (markTree), which SqliteSalvage leaves out of its
//   reading of leaf pages for the trees a readable schema names;
// - the committed frames of a write-ahead journal (journalPages), for SqliteFileImage;
// - the values of one record (sqliteRecordValues).
// Nothing is ever read past the page (or the file) it lies in, and the work is bounded by the
// file's size: two cells of a page may not share bytes, an overflow chain that comes back to a
// page of its own ends, no overflow page is read for more than two chains in all, and no record
// is longer than kMaxRecordBytes. What it keeps beside a page's bytes takes a few bytes a page of
// the file at most. One thread at a time (the caller's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/SqliteFileLayout.h"

// One value of a record.
struct SqliteValue {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // Text (as stored) and Blob
};

// One row of a table leaf page: its row id and its record's values, in column order.
struct SqliteLeafRow {
    int64_t rowId = 0;
    std::vector<SqliteValue> values;
};

class SqliteLeafPages {
  public:
    // No row of the app's is longer: a message comes in one packet of at most 16 MiB.
    static constexpr uint64_t kMaxRecordBytes = uint64_t(16) << 20;

    // Fills `out` with the `size` bytes of the file at `offset`; false when they are not all in
    // the file or cannot be read.
    using Source = SqliteByteSource;

    // The pages of the file at `path` as SQLite reads them: a page that the write-ahead journal
    // beside it ("<path>-wal") holds in a committed frame is read from there (SqliteFileImage).
    // None when it cannot be read or shows no SQLite file.
    static std::optional<SqliteLeafPages> openFile(const std::string& path);
    // The same for a file's bytes: `size` of them, read through `source`, laid out as
    // SqliteFileLayout::of() finds them.
    static std::optional<SqliteLeafPages> read(uint64_t size, Source source);

    // The committed frames of a write-ahead journal of `size` bytes: where each page's newest
    // committed copy lies in it, the journal's page size, and the size in pages of the file at
    // its last commit. As SQLite takes them: a journal whose header is not one of its version
    // 3007000 (magic, page size, checksum) gives none; frames are taken up to the first one whose
    // salts are not the header's, whose checksum does not go on from the frame before it, or that
    // cannot be read; and only those up to the last commit frame count. Eight bytes a page it
    // holds.
    struct JournalPages {
        uint32_t pageSize = 0;
        uint32_t pageCount = 0;
        // The newest committed frame of a page: the page's number and the frame's (from 0).
        struct Frame {
            uint32_t page = 0;
            uint32_t index = 0;
        };
        std::vector<Frame> frames;  // by page number

        bool empty() const { return frames.empty(); }
        // Where the bytes of the page's newest committed copy lie in the journal, or none.
        std::optional<uint64_t> offsetOf(uint32_t page) const;
        // Where the page of the frame `index` lies in the journal.
        uint64_t offsetOfFrame(uint32_t index) const {
            return 32 + uint64_t(index) * (24 + uint64_t(pageSize)) + 24;
        }
    };
    static JournalPages journalPages(uint64_t size, const Source& journal);

    SqliteLeafPages(SqliteFileLayout layout, Source source);

    const SqliteFileLayout& layout() const { return layout_; }

    // The rows of the page numbered `number` when it is a table leaf page (none otherwise; a cell
    // that does not read whole is left out). Page 1 is read past the file's header.
    std::vector<SqliteLeafRow> rowsOf(uint32_t number) const;

    // Marks in `pages` (by page number; made pageCount + 1 long) the pages of the B-tree whose
    // root is the page `root`: its inner and leaf pages, as far as they read as the pages of one
    // kind of tree (a table's or an index's), and the overflow pages of their cells. A page
    // marked already is not read again, so marking every tree of a file reads each page once at
    // most. `stop` is asked every 256 pages: when it answers true, the marking ends there.
    void markTree(uint32_t root, std::vector<bool>& pages,
                  const std::function<bool()>& stop = nullptr) const;

  private:
    // The bytes of the page numbered `number` (from 1); false when it is not wholly in the file.
    bool page(uint32_t number, std::string& out) const;
    // The record of `size` bytes whose first `local` bytes are `head` and the rest on the
    // overflow chain starting at `overflow`; false when it does not read whole, when the chain
    // comes back to a page of its own, or when it would read a page that two chains read
    // already.
    bool payloadOf(std::string_view head, uint64_t size, uint32_t overflow,
                   std::string& payload) const;

    SqliteFileLayout layout_;
    Source source_;
    // By page number: how many chains read it as an overflow page, and the last chain that did.
    mutable std::vector<uint8_t> overflowReads_;
    mutable std::vector<uint32_t> lastChain_;
    mutable uint32_t chains_ = 0;
};

// The values of a record (its header of serial types, then their bodies); none when the record
// does not read whole within `record`.
std::optional<std::vector<SqliteValue>> sqliteRecordValues(std::string_view record);
