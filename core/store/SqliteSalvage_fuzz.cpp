// Fuzzes the salvage of a whole damaged file into a fresh store (SqliteSalvage), as the message
// database does it: the input is a file and its write-ahead journal, carried into a new store of
// the app's schema with the app's own tables. Nothing may be read past the input; what is read
// stays within a fixed multiple of the image's size (each page read a few times at most); the
// replay's time limit for one input fails an input that sends the salvage round in circles; and
// the store takes a message after.
//
//   input: 4 bytes, big-endian: the file's length n; then n bytes of the file; then the journal
//   (a shorter input is a file alone)
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/store/MessageSchema.h"
#include "core/store/SqliteSalvage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string file, journal;
    if (size < 4) {
        file.assign(bytes, size);
    } else {
        const size_t n =
            size_t(data[0]) << 24 | size_t(data[1]) << 16 | size_t(data[2]) << 8 | size_t(data[3]);
        const size_t fileSize = std::min(n, size - 4);
        file.assign(bytes + 4, fileSize);
        journal.assign(bytes + 4 + fileSize, size - 4 - fileSize);
    }
    const auto image = SqliteFileImage::fromBytes(std::move(file), std::move(journal));
    if (image->size() > size) __builtin_trap();
    SqliteDb into;
    if (into.open(":memory:").isError() || MessageSchema::migrate(into).isError() ||
        into.exec(MessageSchema::kCarriedFileTable).isError())
        __builtin_trap();
    SalvageOptions options;
    options.tables = MessageSchema::ownTables();
    (void)salvageRows(image, into, options);
    if (image->bytesAsked() > 64 * image->size() + (4u << 20)) __builtin_trap();
    if (into.exec("INSERT INTO user_privateMessage (userid, isSend, createTime, content, selfId,"
                  " roomid, type, ownerId) VALUES ('77', '1', '1', 'after', '5', '12', 0, 0)")
            .isError())
        __builtin_trap();
    return 0;
}
