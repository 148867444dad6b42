// Fuzzes the salvage of a whole damaged file into a fresh store (SqliteSalvage), as the message
// database does it: the input is a file and its write-ahead journal, carried into a new store of
// the app's schema with the app's own tables; an input of odd length is carried in small steps
// (as the carry of a damaged file does it at turns of the run loop), its cursor written out and
// read back between steps, an input of even length in one go. Nothing may be read past the input;
// what is read stays within a fixed multiple of the image's size (each page read a few times at
// most); each step moves the cursor on; the replay's time limit for one input fails an input
// that sends the salvage round in circles; and the store takes a message after.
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
    if (size % 2 == 0) {
        (void)salvageRows(image, into, options);
    } else if (auto opened = SqliteSalvage::open(image, into, options); opened.isOk()) {
        SqliteSalvage& salvage = *opened.value();
        if (into.exec("BEGIN").isError() || salvage.makeRoom(salvage.ceilings()).isError())
            __builtin_trap();
        const SalvageBudget budget{1 + size % 13, 1 + size % 5};
        SalvageCursor at = salvage.start();
        for (size_t steps = 0; at.phase != SalvageCursor::Phase::kDone; ++steps) {
            auto next = salvage.step(at, budget);
            if (next.isError()) break;
            // Read back as the carry keeps it; and it moved on.
            const auto kept = SalvageCursor::parse(next.value().text());
            if (!kept || !(*kept == next.value()) || *kept == at || steps > 4 * size + 100)
                __builtin_trap();
            at = *kept;
            (void)salvage.takeCovered();
        }
        if (salvage.restoreHeld().isError() || into.exec("COMMIT").isError()) __builtin_trap();
    }
    if (image->bytesAsked() > 64 * image->size() + (4u << 20)) __builtin_trap();
    if (into.exec("INSERT INTO user_privateMessage (userid, isSend, createTime, content, selfId,"
                  " roomid, type, ownerId) VALUES ('77', '1', '1', 'after', '5', '12', 0, 0)")
            .isError())
        __builtin_trap();
    return 0;
}
