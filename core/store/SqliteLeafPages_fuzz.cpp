// Fuzzes the reading of a SQLite file's pages straight from its bytes (SqliteLeafPages,
// SqliteFileLayout) and of the image of a file and its write-ahead journal (SqliteFileImage):
// the input is the file. Its layout is read from its header or guessed from its pages, then
// every page is read as a leaf page; the input is also read as one record and as a write-ahead
// journal; and it is read as a file and its journal, the journal from the first 512-byte boundary
// at which a journal's header begins (none: the file alone), the image laid as the salvage lays
// it, every byte of it read and every page of it read as a leaf page. Nothing may be read past
// the input, no value may be longer than the input's pages could hold, and the image may hold no
// more than the file and its journal do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/store/SqliteFileImage.h"
#include "core/store/SqliteLeafPages.h"

namespace {

// Every row of every page of `pages`, checked to be no longer than `longest` bytes.
void readRows(const SqliteLeafPages& pages, uint64_t longest) {
    for (uint32_t n = 1; n <= pages.layout().pageCount; ++n) {
        for (const SqliteLeafRow& row : pages.rowsOf(n)) {
            uint64_t total = 0;
            for (const SqliteValue& v : row.values) total += v.bytes.size();
            if (total > longest) __builtin_trap();
        }
    }
}

// Where the input's journal begins: the first 512-byte boundary with a journal's magic.
size_t journalAt(std::string_view input) {
    for (size_t at = 0; at + 4 <= input.size(); at += 512) {
        const uint32_t magic = uint32_t(uint8_t(input[at])) << 24 |
                               uint32_t(uint8_t(input[at + 1])) << 16 |
                               uint32_t(uint8_t(input[at + 2])) << 8 | uint8_t(input[at + 3]);
        if ((magic & ~1u) == 0x377f0682) return at;
    }
    return input.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const SqliteLeafPages::Source source = [file](uint64_t offset, size_t length,
                                                  std::string& out) {
        if (offset > file.size() || length > file.size() - offset) __builtin_trap();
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
    if (const auto layout = SqliteFileLayout::of(size, source)) {
        if (layout->pageSize < 512 || layout->usableSize > layout->pageSize ||
            uint64_t(layout->pageCount) * layout->pageSize > size)
            __builtin_trap();
        readRows(SqliteLeafPages(*layout, source),
                 uint64_t(layout->pageCount) * layout->usableSize);
    }

    const size_t split = journalAt(file);
    const auto image = SqliteFileImage::fromBytes(std::string(file.substr(0, split)),
                                                  std::string(file.substr(split)));
    if (image->size() > size) __builtin_trap();
    std::string out;
    for (uint64_t at = 0; at < image->size(); at += 4096) {
        const size_t length = size_t(std::min<uint64_t>(4096, image->size() - at));
        if (image->read(at, length, out) && out.size() != length) __builtin_trap();
    }
    if (image->failedBlocks() != 0) __builtin_trap();  // bytes in memory always read
    if (const auto pages = SqliteLeafPages::read(image->size(), image->source()))
        readRows(*pages, uint64_t(pages->layout().pageCount) * pages->layout().usableSize);
    return 0;
}
