// The `service` program as a child process: ports on stdout, requests, SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "service/TestPeer_test.h"

extern char** environ;

namespace service {
namespace {

TEST(ServiceProgram, PrintsItsPortsServesAndStopsOnSigterm) {
    const std::string program = std::string(FL_BINARY_DIR) + "/bin/service";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "service is not built";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {program.c_str(), "--http-port", "0", "--quiet", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    FILE* lines = fdopen(out[0], "r");
    std::map<std::string, int> ports;
    char name[32];
    int port = 0;
    while (ports.size() < 3 && fscanf(lines, "%31s %d", name, &port) == 2) ports[name] = port;
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_GT(ports["http"], 0);
    EXPECT_GT(ports["main"], 0);
    EXPECT_GT(ports["second"], 0);

    JsonDoc reply;
    ASSERT_TRUE(testing::postRequest(ports["http"], "90385", R"({"IsFormal":"true"})", reply));
    EXPECT_EQ(textOf(member(member(reply, "Data")[0], "Value")),
              "127.0.0.1:" + std::to_string(ports["main"]));

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(lines);
}

}  // namespace
}  // namespace service
