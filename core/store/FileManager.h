// FileManager: file operations kept for the application's bundled archives:
// the documents folder, existence tests, unzipping a bundled archive into a
// folder (minizip), deleting a file and clearing the picture caches.
// Stateless; main thread.
#pragma once

#include <string>

class FileManager {
  public:
    static std::string getDocumentPath();
    static bool fileExistAtPath(const std::string& folder, const std::string& fileName);
    // Unzips the bundle resource "<name>.<suffix>" into the folder,
    // overwriting. Entries that would land outside the folder fail the
    // whole extraction. False (logged "Extract file fail !") on failure.
    static bool extractFileToPath(const std::string& folder, const std::string& suffix,
                                  const std::string& name);
    // True when the file is gone: deleted, or not there ("File not find at path:").
    static bool deleteFileWithPath(const std::string& path);
    // The path in Library/Caches/CACHE_IMAGE named by the MD5 of the address (32
    // lower-case hex digits), returned at once. When that file is missing, the
    // picture is fetched off the main thread (http and https only, at most 16 MiB,
    // 15 s) and, once it decodes, written there as PNG; until then the file is not
    // there. Failures are logged.
    static std::string cacheImageWithUrl(const std::string& url);
    // Downloads of cacheImageWithUrl under way.
    static size_t imageDownloadsInFlight();
    // Tests: drops the downloads' HTTP client before the run loop goes.
    static void resetImageDownloadsForTesting();
    // Deletes the web pages' picture cache, Library/Caches/WebViewImage.
    static void clearImageCache();

    // The folder of the application's bundled resources: $FL_RESOURCES_DIR,
    // else the source tree's resources folder, unless set.
    static std::string bundleDirectory();
    static void setBundleDirectory(const std::string& dir);
};
