/*
 * Swaps in a test's own loop, notification center and data folder on construction and puts the
 * saved previous ones back on destruction, so helpers can nest if they end in reverse order.
 */
#include "platform/foundation/TestLoop.h"

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {

TestLoop::TestLoop()
    : clock_(std::make_shared<VirtualClock>()), loop_(std::make_shared<RunLoop>(clock_)) {
    previousLoop_ = RunLoop::setMainForTesting(loop_);
    previousCenter_ =
        NotificationCenter::setDefaultForTesting(std::make_shared<NotificationCenter>());
}

TestLoop::~TestLoop() {
    NotificationCenter::setDefaultForTesting(previousCenter_);
    RunLoop::setMainForTesting(previousLoop_);
}

TestDataDir::TestDataDir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "finlive-test-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    path_ = made ? std::string(made) : tmpl;
    previous_ = Paths::setDataDir(path_);
    UserDefaults::resetStandardUserDefaults();
    CredentialStore::resetShared();
}

TestDataDir::~TestDataDir() {
    // Stores close first, while the scratch folder still exists, so a late write cannot land in
    // the restored folder or recreate the removed one.
    UserDefaults::resetStandardUserDefaults();
    CredentialStore::resetShared();
    Paths::setDataDir(previous_);
    Files::removeAll(path_);
}

}  // namespace platform
