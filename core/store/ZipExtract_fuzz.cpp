// Fuzzes the extraction of a bundled zip archive (minizip): the input is the archive.
// It is extracted into an empty folder of a scratch tree; nothing may appear in the
// tree outside that folder, whatever names the entries carry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/store/FileManager.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch tree, removed when the program ends.
    struct Scratch {
        fs::path path;
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Scratch scratch{[] {
        const char* shm = "/dev/shm";
        fs::path base = fs::is_directory(shm) ? fs::path(shm) : fs::temp_directory_path();
        fs::path r = base / ("fl-zip-fuzz-" + std::to_string(getpid()));
        fs::remove_all(r);
        fs::create_directories(r / "bundle");
        FileManager::setBundleDirectory((r / "bundle").string());
        return r;
    }()};
    const fs::path& root = scratch.path;
    {
        std::ofstream zip(root / "bundle" / "archive.zip", std::ios::binary | std::ios::trunc);
        zip.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const fs::path out = root / "out" / "folder";
    fs::create_directories(out);
    (void)FileManager::extractFileToPath(out.string(), "zip", "archive");

    // Only the archive and the target folder may be in the tree.
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string n = e.path().filename().string();
        if (n != "bundle" && n != "out") __builtin_trap();
    }
    for (const auto& e : fs::directory_iterator(root / "bundle"))
        if (e.path().filename() != "archive.zip") __builtin_trap();
    for (const auto& e : fs::directory_iterator(root / "out"))
        if (e.path().filename() != "folder") __builtin_trap();
    fs::remove_all(root / "out");
    return 0;
}
