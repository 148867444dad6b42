#include "service/VideoStream.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <vector>

namespace service {
namespace {

// Runs the tool with the arguments (no shell); true when it exited with 0.
bool runFfmpeg(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::shared_ptr<const std::string> makeClip() {
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec);
    const auto path = (dir / ("finlive-live-" + std::to_string(getpid()) + ".flv")).string();
    const bool ok = runFfmpeg({"ffmpeg",    "-hide_banner",
                               "-nostdin",  "-loglevel",
                               "error",     "-y",
                               "-f",        "lavfi",
                               "-i",        "testsrc=size=160x120:rate=10:duration=3",
                               "-f",        "lavfi",
                               "-i",        "sine=frequency=440:sample_rate=22050:duration=3",
                               "-c:v",      "flv1",
                               "-q:v",      "5",
                               "-c:a",      "aac",
                               "-b:a",      "32k",
                               "-ac",       "1",
                               "-shortest", "-f",
                               "flv",       path});
    std::shared_ptr<const std::string> clip;
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!bytes.str().empty()) clip = std::make_shared<const std::string>(bytes.str());
    }
    std::filesystem::remove(path, ec);
    if (!clip) std::cerr << "service: the ffmpeg tool could not make the video clip\n";
    return clip;
}

}  // namespace

std::shared_ptr<const std::string> liveVideoStream() {
    static std::once_flag once;
    static std::shared_ptr<const std::string> clip;
    std::call_once(once, [] { clip = makeClip(); });
    return clip;
}

}  // namespace service
