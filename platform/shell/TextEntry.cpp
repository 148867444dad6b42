#include "platform/shell/TextEntry.h"

#include "platform/ui/Responder.h"

namespace platform {

// Text inputs are not part of the view layer yet; until they are, nothing takes text.
bool TextEntry::insert(const std::string&) {
    return false;
}
bool TextEntry::deleteBackward() {
    return false;
}
bool TextEntry::pressReturn() {
    return false;
}

}  // namespace platform
