/*
 * Keeps the current painting scope as a chain through outer_, so nested scopes must end in reverse
 * order of their making.
 */
#include "market/draw/ChartPaint.h"

namespace {
ChartPaint* g_current = nullptr;
}

ChartPaint::ChartPaint(platform::GraphicsContext& g) : g_(g), outer_(g_current) {
    g_current = this;
}

ChartPaint::~ChartPaint() {
    g_current = outer_;
}

ChartPaint* ChartPaint::current() {
    return g_current;
}

void ChartPaint::setFillColor(const platform::Color& c) {
    fill_ = c;
    g_.setFillColor(c);
}

void ChartPaint::save() {
    saved_.push_back(fill_);
    g_.save();
}

void ChartPaint::restore() {
    // Without a matching save, the recorded fill stays as it is.
    if (!saved_.empty()) {
        fill_ = saved_.back();
        saved_.pop_back();
    }
    g_.restore();
}
