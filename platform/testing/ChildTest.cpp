/*
 * Spawns the running executable again with a gtest filter naming one test, and later collects its
 * exit code. The two functions are tied by the process id and the log directory. Starting empties
 * client.log there and sends the child's output to it, while waiting reads it back once the child
 * has ended, so both calls need the same directory.
 */
#include "platform/testing/ChildTest.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>

extern char** environ;

namespace platform {

pid_t startChildTest(const std::string& test, const std::vector<std::string>& extraEnv,
                     const std::string& logDir) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    vars.insert(vars.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of vars, so vars must neither grow nor go before
    // posix_spawn has returned.
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string brief = "--gtest_brief=1";
    char* argv[] = {exe.data(), filter.data(), disabled.data(), brief.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = logDir + "/client.log";
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 2, 1);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

int waitChildTest(pid_t pid, const std::string& logDir) {
    int status = 0;
    // A failed start hands on -1, which waitpid would take as a wish for whichever child ends
    // first.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) {
        std::ifstream in(logDir + "/client.log");
        std::string line;
        std::deque<std::string> tail;
        while (std::getline(in, line)) {
            if (line.rfind("linear===", 0) == 0) continue;  // the chart's trace lines
            tail.push_back(line);
            if (tail.size() > 40) tail.pop_front();
        }
        for (const auto& l : tail) std::cerr << "  client: " << l << "\n";
    }
    return code;
}

}  // namespace platform
