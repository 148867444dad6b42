// An atomic write never goes through what it finds at its temporary file's name: a link planted
// there (to a file of the user's, to a missing file), a second name of another file, a FIFO, a
// file left by an earlier write. What they name stays as it was, and the write lands.
#include "platform/foundation/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"

namespace platform {
// A namespace of its own: the folder's tests are compiled in batches.
namespace files_test {

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Files, AnAtomicWriteGoesThroughNothingFoundAtItsTemporaryName) {
    TestDataDir dir;
    const std::string path = Paths::join(dir.path(), "settings.plist");
    const std::string victim = Paths::join(dir.path(), "credentials");
    const std::string missing = Paths::join(dir.path(), "missing");
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;  // at the temporary name given
    } cases[] = {
        {"a link to a file", [&](const std::string& at) { fs::create_symlink(victim, at); }},
        {"a link to a missing file",
         [&](const std::string& at) { fs::create_symlink(missing, at); }},
        {"a second name of a file",
         [&](const std::string& at) { fs::create_hard_link(victim, at); }},
        {"a FIFO", [](const std::string& at) { ::mkfifo(at.c_str(), 0600); }},
        {"a file left by an earlier write",
         [](const std::string& at) { std::ofstream(at) << "half"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        fs::remove(missing);
        std::ofstream(victim, std::ios::trunc) << "secret";
        ::chmod(victim.c_str(), 0600);
        // In a child (the temporary name is of its process) that an alarm ends: a write that
        // waits on a FIFO fails the test.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            c.plant(path + ".tmp-" + std::to_string(::getpid()));
            _exit(Files::writeAtomically(path, std::string_view("new")).isOk() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(contentOf(path), "new");
        EXPECT_EQ(contentOf(victim), "secret");
        struct stat st {};
        ASSERT_EQ(::stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(fs::exists(missing));
        const std::string temporary = path + ".tmp-" + std::to_string(child);
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    }
}

}  // namespace files_test
}  // namespace platform
