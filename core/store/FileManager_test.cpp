/*
 * Runs FileManager's archive extraction and its deleting calls on real files in a test data
 * folder. SetUp makes a bundle folder there and points FileManager at it, so an archive must be
 * written into bundle_ before extractFileToPath() can find it by name and extension. TearDown
 * takes that setting back, as it belongs to FileManager and not to the fixture.
 */
#include "core/store/FileManager.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"

namespace fs = std::filesystem;

namespace {

// Stores the entry names just as given, which lets a test build an archive holding
// "../outside.txt". It returns void because the ASSERT macros need that; when one fails, only this
// helper is left and the test goes on.
void writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : entries) {
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())),
                  ZIP_OK);
        zipCloseFileInZip(zip);
    }
    // Writes the archive's central directory; without it the file could not be opened as a zip.
    zipClose(zip, nullptr);
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bundle_ = fs::path(dir_.path()) / "bundle";
        fs::create_directories(bundle_);
        FileManager::setBundleDirectory(bundle_.string());
    }
    void TearDown() override { FileManager::setBundleDirectory(""); }
    platform::TestDataDir dir_;
    fs::path bundle_;
};

}  // namespace

TEST_F(FileManagerTest, ExtractsABundledArchiveOverwriting) {
    writeZip((bundle_ / "db.zip").string(), {{"db.sqlite", "data"}, {"sub/readme.txt", "hi"}});
    std::string target = FileManager::getDocumentPath();
    {
        // The old text has 24 characters and the new one 4, so writing over it without truncating
        // would leave 20 old characters behind and fail the comparison. The inner block closes the
        // stream, putting the old text on file before the extraction.
        std::ofstream old(fs::path(target) / "db.sqlite");
        old << "older and longer content";
    }
    ASSERT_TRUE(FileManager::extractFileToPath(target, "zip", "db"));
    EXPECT_EQ(read(fs::path(target) / "db.sqlite"), "data");
    EXPECT_EQ(read(fs::path(target) / "sub" / "readme.txt"), "hi");
    EXPECT_TRUE(FileManager::fileExistAtPath(target, "db.sqlite"));
    EXPECT_FALSE(FileManager::fileExistAtPath(target, "none"));
}

TEST_F(FileManagerTest, RefusesEntriesThatLeaveTheFolderAndMissingArchives) {
    // The target is the folder "inner", so "../outside.txt" would land directly in the data
    // folder, where the test looks for it. The ordinary entry comes first, so the refusal has to
    // hold in the middle of an archive too.
    writeZip((bundle_ / "evil.zip").string(), {{"ok.txt", "1"}, {"../outside.txt", "2"}});
    fs::path target = fs::path(dir_.path()) / "inner";
    fs::create_directories(target);
    EXPECT_FALSE(FileManager::extractFileToPath(target.string(), "zip", "evil"));
    EXPECT_FALSE(fs::exists(fs::path(dir_.path()) / "outside.txt"));
    EXPECT_FALSE(FileManager::extractFileToPath(target.string(), "zip", "missing"));
    {
        std::ofstream junk(bundle_ / "junk.zip");
        junk << "not a zip";
    }
    EXPECT_FALSE(FileManager::extractFileToPath(target.string(), "zip", "junk"));
}

TEST_F(FileManagerTest, DeletingFilesAndCaches) {
    std::string path = FileManager::getDocumentPath() + "/x.txt";
    // Deleting a path where nothing exists counts as success.
    EXPECT_TRUE(FileManager::deleteFileWithPath(path));  // not there
    ASSERT_TRUE(platform::Files::writeAtomically(path, std::string_view("x")).isOk());
    EXPECT_TRUE(FileManager::deleteFileWithPath(path));
    EXPECT_FALSE(platform::Files::exists(path));

    std::string cache = platform::Paths::caches() + "/WebViewImage";
    ASSERT_TRUE(platform::Files::createDirectories(cache));
    ASSERT_TRUE(platform::Files::writeAtomically(cache + "/a.png", std::string_view("p")).isOk());
    FileManager::clearImageCache();
    // The folder itself must be gone, not only the picture in it.
    EXPECT_FALSE(platform::Files::exists(cache));
}
