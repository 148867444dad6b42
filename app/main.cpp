// The client's entry: hands control to the platform's application frame with AppDelegate as
// the application delegate.
#include <sys/stat.h>

#include <memory>

#include "app/AppDelegate.h"
#include "platform/shell/Shell.h"

int main(int argc, char** argv) {
    // Whatever the app creates (settings, messages, voice, caches, logs) is the user's alone.
    ::umask(077);
    return platform::runApplication(argc, argv, [] { return std::make_shared<AppDelegate>(); });
}
