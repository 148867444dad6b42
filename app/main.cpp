// The client's entry: hands control to the platform's application frame with AppDelegate as
// the application delegate.
#include <memory>

#include "app/AppDelegate.h"
#include "platform/shell/Shell.h"

int main(int argc, char** argv) {
    return platform::runApplication(argc, argv, [] { return std::make_shared<AppDelegate>(); });
}
