/*
 * Keeps one app-wide first responder in a weak slot, which becomeFirstResponder and
 * resignFirstResponder update, and passes unhandled touches along the nextResponder chain until it
 * ends at null.
 */
#include "platform/ui/Responder.h"

namespace platform {
namespace {
std::weak_ptr<Responder>& firstResponderSlot() {
    // Weak, so a responder destroyed while holding the slot simply counts as none.
    static std::weak_ptr<Responder> slot;
    return slot;
}
}  // namespace

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::currentFirstResponder() {
    return firstResponderSlot().lock();
}

bool Responder::isFirstResponder() const {
    auto cur = firstResponderSlot().lock();
    return cur && cur.get() == this;
}

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto cur = firstResponderSlot().lock()) {
        // The old holder gives up the slot first; if it refuses, it keeps the slot and this call
        // fails.
        if (!cur->resignFirstResponder()) return false;
    }
    firstResponderSlot() = weak_from_this();
    didBecomeFirstResponder();
    return true;
}

bool Responder::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    // Emptied before the hook, so isFirstResponder() is already false inside it.
    firstResponderSlot().reset();
    didResignFirstResponder();
    return true;
}

void Responder::touchesBegan(const TouchList& t) {
    if (auto n = nextResponder()) n->touchesBegan(t);
}
void Responder::touchesMoved(const TouchList& t) {
    if (auto n = nextResponder()) n->touchesMoved(t);
}
void Responder::touchesEnded(const TouchList& t) {
    if (auto n = nextResponder()) n->touchesEnded(t);
}
void Responder::touchesCancelled(const TouchList& t) {
    if (auto n = nextResponder()) n->touchesCancelled(t);
}

}  // namespace platform
