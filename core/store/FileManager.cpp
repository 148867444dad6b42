/*
 * Resolves the folder of bundled resources, unpacks zip archives from it, and wraps a few
 * existence and delete operations on files. Extraction walks the archive entry by entry, and each
 * entry's name is checked against the target folder before anything is created for it. The first
 * entry that fails ends the walk, and entries already written stay on disk. The one piece of state
 * is the bundle folder override, which extraction reads through bundleDirectory(), so it has to be
 * set before an archive is extracted.
 */
#include "core/store/FileManager.h"

#include <unzip.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace {

// Empty means no override, so setting an empty folder brings back the environment variable or the
// built-in default.
std::string& bundleOverride() {
    static std::string dir;
    return dir;
}

// The entry's path below the folder, or empty when it would leave it.
fs::path safeTarget(const fs::path& folder, const std::string& entry) {
    // The test goes by whole path components: "a/../b" is refused even though it would end up
    // inside the folder, while "a..b" passes.
    fs::path relative(entry);
    if (entry.empty() || relative.is_absolute() || relative.has_root_name()) return {};
    for (const auto& part : relative) {
        if (part == "..") return {};
    }
    return folder / relative;
}

bool extractCurrent(unzFile zip, const fs::path& folder) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    std::string entry(name);
    fs::path target = safeTarget(folder, entry);
    if (target.empty()) {
        platform::log("zip entry outside the target folder refused");
        return false;
    }
    if (entry.back() == '/') return platform::Files::createDirectories(target.string());
    // The parent is created here too, because an archive may hold "a/b.txt" without an entry for
    // "a/".
    if (!platform::Files::createDirectories(target.parent_path().string()) ||
        unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::FILE* out = platform::Files::openForWriting(target.string());
    std::vector<char> buf(64 * 1024);
    int n = 0;
    bool ok = out != nullptr;
    while (ok && (n = unzReadCurrentFile(zip, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
        ok = std::fwrite(buf.data(), 1, size_t(n), out) == size_t(n);
    }
    // Buffered bytes may reach the disk only at fclose, so a full disk can first show here.
    if (out && std::fclose(out) != 0) ok = false;
    if (n < 0) ok = false;
    // The close stands before ok so that it runs after a failed write as well; minizip also
    // reports a CRC mismatch through it.
    return unzCloseCurrentFile(zip) == UNZ_OK && ok;
}

}  // namespace

std::string FileManager::bundleDirectory() {
    if (!bundleOverride().empty()) return bundleOverride();
    if (const char* env = std::getenv("FL_RESOURCES_DIR")) return env;
    return FL_RESOURCES_DEFAULT;
}

void FileManager::setBundleDirectory(const std::string& dir) {
    bundleOverride() = dir;
}

std::string FileManager::getDocumentPath() {
    return platform::Paths::documents();
}

bool FileManager::fileExistAtPath(const std::string& folder, const std::string& fileName) {
    return platform::Files::exists(platform::Paths::join(folder, fileName));
}

bool FileManager::extractFileToPath(const std::string& folder, const std::string& suffix,
                                    const std::string& name) {
    std::string archive = bundleDirectory() + "/" + name + "." + suffix;
    unzFile zip = unzOpen64(archive.c_str());
    bool ok = zip != nullptr;
    if (ok) {
        int rc = unzGoToFirstFile(zip);
        while (ok && rc == UNZ_OK) {
            ok = extractCurrent(zip, fs::path(folder));
            if (ok) rc = unzGoToNextFile(zip);
        }
        // Running off the end of the list is the normal finish; another code means the directory
        // of the archive could not be read.
        if (rc != UNZ_END_OF_LIST_OF_FILE && rc != UNZ_OK) ok = false;
        unzClose(zip);
    }
    if (!ok) platform::log("Extract file fail !");
    return ok;
}

bool FileManager::deleteFileWithPath(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        platform::log("File not find at path:" + path);
        return true;
    }
    if (!fs::remove(path, ec) || ec) {
        platform::log("Delete file failed at path:" + path);
        return false;
    }
    return true;
}

void FileManager::clearImageCache() {
    platform::Files::removeAll(platform::Paths::join(platform::Paths::caches(), "WebViewImage"));
}
