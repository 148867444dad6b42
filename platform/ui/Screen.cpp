/*
 * Holds the one shared screen object, built on first use.
 */
#include "platform/ui/Screen.h"

namespace platform {

Screen& Screen::main() {
    static Screen s;
    return s;
}

}  // namespace platform
