#include "platform/render/PictureFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace picture_file_test {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), std::streamsize(text.size()));
}

std::string readAll(const PictureFile& file) {
    std::string out(64, '\0');
    out.resize(file.readAt(0, reinterpret_cast<uint8_t*>(out.data()), out.size()));
    return out;
}

// What was opened is what is read: another file renamed over the name afterwards changes
// neither the bytes nor the identity of the file opened; opening the name again gives the
// new file, with another identity.
TEST(PictureFile, ReadsTheFileItOpenedWhateverTheNameBecomes) {
    const fs::path dir =
        fs::temp_directory_path() / ("render_picture_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeText(dir / "a.png", "first");
    const PictureFile opened((dir / "a.png").string(), 1024);
    ASSERT_TRUE(opened.isOpen());
    EXPECT_EQ(opened.size(), 5);
    writeText(dir / "b.png", "second file");
    fs::rename(dir / "b.png", dir / "a.png");
    EXPECT_EQ(readAll(opened), "first");
    EXPECT_EQ(readAll(opened), "first");  // read again from its start
    const PictureFile again((dir / "a.png").string(), 1024);
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(readAll(again), "second file");
    EXPECT_NE(again.identity(), opened.identity());
    EXPECT_EQ(PictureFile((dir / "a.png").string(), 1024).identity(), again.identity());
    fs::remove_all(dir);
}

// Only a regular file within the bound is opened: not a link (to a good file or not), a FIFO
// (whose open would wait for a writer), a folder, a missing name or a file one byte too long.
TEST(PictureFile, OpensOnlyARegularFileWithinItsBound) {
    const fs::path dir =
        fs::temp_directory_path() / ("render_picture_kinds_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    writeText(dir / "ten.png", "0123456789");
    fs::create_symlink(dir / "ten.png", dir / "link.png");
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    const struct {
        const char* name;
        int64_t bound;
        bool opens;
    } cases[] = {{"ten.png", 10, true},   {"ten.png", 9, false}, {"link.png", 10, false},
                 {"fifo.png", 10, false}, {"folder", 10, false}, {"none.png", 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.bound));
        const PictureFile file((dir / c.name).string(), c.bound);
        EXPECT_EQ(file.isOpen(), c.opens);
        EXPECT_EQ(readAll(file), c.opens ? "0123456789" : "");
    }
    fs::remove_all(dir);
}

}  // namespace picture_file_test
}  // namespace platform
