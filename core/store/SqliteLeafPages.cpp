#include "core/store/SqliteLeafPages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "core/store/SqliteFileImage.h"
#include "core/store/SqlitePageFormat.h"

// The bytes read here (all integers big-endian), beside the pages laid out as SqlitePageFormat.h
// tells:
//
// Write-ahead journal ("<file>-wal"): a 32-byte header, then frames of a 24-byte header and a page
//   header  0 magic 0x377f0682 (checksums of little-endian words) or 0x377f0683 (big-endian),
//           4 version (3007000), 8 page size, 12 checkpoint count, 16 salt 1, 20 salt 2,
//           24 checksum 1, 28 checksum 2 (over bytes 0..23)
//   frame   0 page number, 4 the file's size in pages after a commit (0: not a commit),
//           8 salt 1, 12 salt 2 (as the header's), 16 checksum 1, 20 checksum 2 (over the
//           frame's bytes 0..7 and its page, going on from the previous frame's checksums)
//   Checksum over 32-bit words x: s0 += x[i] + s1; s1 += x[i+1] + s0, for each pair.
//
// Record: varint header size H (counting itself), serial types as varints up to byte H, then
// the values in column order. Serial type: 0 NULL; 1, 2, 3, 4, 6, 8 bytes a signed integer
// (types 1-4, 5, 6); 7 an 8-byte IEEE double; 8 the integer 0; 9 the integer 1; 10, 11 unused;
// N >= 12 even a blob of (N - 12) / 2 bytes; N >= 13 odd a text of (N - 13) / 2 bytes.

namespace {

using sqlite_page::be16;
using sqlite_page::be32;
using sqlite_page::cellExtent;
using sqlite_page::CellExtent;
using sqlite_page::headerSize;
using sqlite_page::isInner;
using sqlite_page::localSize;
using sqlite_page::plausibleBtreePage;
using sqlite_page::varint;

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

std::optional<SqliteLeafPages> SqliteLeafPages::openFile(const std::string& path) {
    auto image = SqliteFileImage::open(path);
    if (image.isError()) return std::nullopt;
    return read(image.value()->size(), image.value()->source());
}

std::optional<SqliteLeafPages> SqliteLeafPages::read(uint64_t size, Source source) {
    std::optional<SqliteFileLayout> layout = SqliteFileLayout::of(size, source);
    if (!layout) return std::nullopt;
    return SqliteLeafPages(std::move(*layout), std::move(source));
}

SqliteLeafPages::JournalPages SqliteLeafPages::journalPages(uint64_t size, const Source& journal) {
    JournalPages out;
    std::string header;
    if (size < 32 || !journal(0, 32, header)) return out;
    const uint32_t magic = be32(header, 0);
    if ((magic & ~1u) != 0x377f0682) return out;
    const bool bigEndian = magic & 1;
    if (be32(header, 4) != 3007000) return out;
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
