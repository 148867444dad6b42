// Fuzzes the reading of table leaf pages straight from a SQLite file's bytes (SqliteLeafPages):
// the input is the file. Its layout is read from its header or guessed from its pages, then
// every page is read as a leaf page; the input is also read as one record and as a write-ahead
// journal. Nothing may be read past the input, and no value may be longer than the input's
// pages could hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/store/SqliteLeafPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const SqliteLeafPages::Source source = [file](uint64_t offset, size_t length,
                                                  std::string& out) {
        if (offset > file.size() || length > file.size() - offset) return false;
        out.assign(file.substr(size_t(offset), length));
        return true;
    };
    (void)sqliteRecordValues(file);
    const auto journal = SqliteLeafPages::journalPages(size, source);
    for (size_t i = 0; i < journal.frames.size(); ++i) {
        const auto& f = journal.frames[i];
        if (f.page == 0 || journal.offsetOfFrame(f.index) + journal.pageSize > size ||
            (i > 0 && journal.frames[i - 1].page >= f.page) ||
            journal.offsetOf(f.page) != journal.offsetOfFrame(f.index))
            __builtin_trap();
    }
    const auto layout = SqliteFileLayout::of(size, source);
    if (!layout) return 0;
    if (layout->pageSize < 512 || layout->usableSize > layout->pageSize ||
        uint64_t(layout->pageCount) * layout->pageSize > size)
        __builtin_trap();
    const SqliteLeafPages pages(*layout, source);
    const uint64_t longest = uint64_t(layout->pageCount) * layout->usableSize;
    for (uint32_t n = 1; n <= layout->pageCount; ++n) {
        for (const SqliteLeafRow& row : pages.rowsOf(n)) {
            uint64_t total = 0;
            for (const SqliteValue& v : row.values) total += v.bytes.size();
            if (total > longest) __builtin_trap();
        }
    }
    return 0;
}
