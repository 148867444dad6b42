// Runs one test of the running test program in a child process: several clients, each a
// process with its own data folder, talk to one stand-in that the parent test starts.
// The child's output goes to <logDir>/client.log; when it fails, the last lines of that
// log are shown on the parent's error stream.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Starts this program with only `test` (a gtest name, usually DISABLED_...) and the
// parent's environment plus `extraEnv` ("NAME=value" entries). -1 when it cannot start.
pid_t startChildTest(const std::string& test, const std::vector<std::string>& extraEnv,
                     const std::string& logDir);

// Waits for the child; its exit code, or -1 when it did not exit normally.
int waitChildTest(pid_t pid, const std::string& logDir);

}  // namespace platform
