// The `service` program as a child process: ports on stdout, requests, SIGTERM, and what a
// restart of the program keeps apart.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/foundation/Base64.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "service/TestPeer_test.h"

// POSIX leaves this declaration to the program; it passes the test's environment on to the child.
extern char** environ;

namespace service {
namespace {

// One run of the program: started with a free HTTP port, its ports read from its output,
// stopped with SIGTERM.
class ServiceChild {
  public:
    static std::string program() { return std::string(FL_BINARY_DIR) + "/bin/service"; }

    // Blocks until the child has printed three different names, each with a number, or its output
    // ends. On false after a successful spawn pid_ stays set, so the destructor still ends the
    // child.
    bool start() {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string path = program();
        const char* argv[] = {path.c_str(), "--http-port", "0", "--quiet", nullptr};
        const int spawned =
            posix_spawn(&pid_, path.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end: otherwise a child that exits early would never
        // bring end-of-file, and fscanf would block.
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            // pid_ is unspecified after a failed spawn, and stop() must not signal it.
            pid_ = 0;
            return false;
        }
        lines_ = fdopen(out[0], "r");
        // Room for the 31 characters of "%31s" and the terminator.
        char name[32];
        int port = 0;
        while (ports.size() < 3 && fscanf(lines_, "%31s %d", name, &port) == 2) ports[name] = port;
        return ports.size() == 3;
    }
    // The exit status, or -1.
    int stop() {
        // Also keeps kill() from getting pid 0, which would signal the test's whole process group.
        if (pid_ == 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        const bool waited = waitpid(pid_, &status, 0) == pid_;
        pid_ = 0;
        if (lines_) fclose(lines_);
        lines_ = nullptr;
        // A child ended by a signal counts as -1, so a result of 0 means that the program handled
        // SIGTERM and returned by itself.
        return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~ServiceChild() { stop(); }

    std::map<std::string, int> ports;

  private:
    pid_t pid_ = 0;
    FILE* lines_ = nullptr;
};

TEST(ServiceProgram, PrintsItsPortsServesAndStopsOnSigterm) {
    if (!std::filesystem::exists(ServiceChild::program())) GTEST_SKIP() << "service is not built";
    ServiceChild child;
    ASSERT_TRUE(child.start());
    EXPECT_GT(child.ports["http"], 0);
    EXPECT_GT(child.ports["main"], 0);
    EXPECT_GT(child.ports["second"], 0);

    JsonDoc reply;
    ASSERT_TRUE(
        testing::postRequest(child.ports["http"], "90385", R"({"IsFormal":"true"})", reply));
    // The address list has to name the main port that the child printed.
    EXPECT_EQ(textOf(member(member(reply, "Data")[0], "Value")),
              "127.0.0.1:" + std::to_string(child.ports["main"]));
    EXPECT_EQ(child.stop(), 0);
}

// A picture uploaded after the program was started again gets a name the first run never gave:
// the client keeps pictures by address.
TEST(ServiceProgram, UploadNamesOfTwoRunsDiffer) {
    if (!std::filesystem::exists(ServiceChild::program())) GTEST_SKIP() << "service is not built";
    const std::string picture = platform::Base64::encode(
        platform::Image::withColor(platform::Color::rgb(0, 90, 200), {8, 8})->encodePng());
    // Returns the picture's path, or an empty string when the request fails or the address is not
    // an upload's.
    auto upload = [&](int port) {
        JsonDoc reply;
        if (!testing::postRequest(port, "110205",
                                  R"({"userId":"7","orgImg":")" + picture + R"(","tag":1})", reply))
            return std::string();
        const std::string address = textOf(member(member(reply, "Data")[0], "orgimg"));
        const auto at = address.find("/pictures/upload/");
        // Host and port are cut off: each run gets a free port, so whole addresses could differ
        // even if the names were equal.
        return at == std::string::npos ? std::string() : address.substr(at);
    };
    std::vector<std::string> names;
    for (int run = 0; run < 2; ++run) {
        ServiceChild child;
        ASSERT_TRUE(child.start());
        names.push_back(upload(child.ports["http"]));
        ASSERT_FALSE(names.back().empty());
        // The first child has ended before the second starts, so this is a true restart.
        EXPECT_EQ(child.stop(), 0);
    }
    EXPECT_NE(names[0], names[1]);
}

}  // namespace
}  // namespace service
