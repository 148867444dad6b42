/*
 * Links the counts alive on one thread into a stack, each adding its total to its outer one when
 * destroyed.
 */
#include "platform/render/PixelCount.h"

namespace platform {

namespace {

thread_local PixelCount* innermost = nullptr;

}  // namespace

PixelCount::PixelCount() : outer_(innermost) {
    innermost = this;
}

PixelCount::~PixelCount() {
    innermost = outer_;
    if (outer_) outer_->add(pixels_);
}

PixelCount* PixelCount::active() {
    return innermost;
}

}  // namespace platform
