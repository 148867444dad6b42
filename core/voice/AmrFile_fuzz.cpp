// Fuzzes the decoding of a received AMR-NB voice file (opencore-amr) into the
// played file: the input is the AMR file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/voice/AmrFileCodec.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch folder, removed when the program ends.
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
        fs::path r = base / ("fl-amr-fuzz-" + std::to_string(getpid()));
        fs::create_directories(r);
        return r;
    }()};
    const fs::path amr = scratch.path / "voice.amr";
    const fs::path caf = scratch.path / "voice.caf";
    {
        std::ofstream f(amr, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const int rc = ConvertAmrFileToCaf(amr.string(), caf.string());
    std::error_code ec;
    const auto written = fs::file_size(caf, ec);
    if (rc == 0 && !ec) {
        // A header, then whole frames of 320 bytes.
        if (written < kCafHeaderSize || (written - kCafHeaderSize) % 320 != 0) __builtin_trap();
    }
    fs::remove(caf, ec);
    return 0;
}
