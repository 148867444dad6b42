/*
 * Linear maps between bar or value ranges and panel points; every call reads the fields afresh, so
 * a changed range takes effect at once.
 */
#include "market/data/ChartFrame.h"

float ChartFrame::getX(float index) const {
    const float span = right - left;
    const double v =
        double(x) + (double(index) + 0.5 - double(left)) / double(span) * double(width);
    return static_cast<float>(v);
}

float ChartFrame::getY(float value) const {
    return y + (1.0f - (value - bottom) / (top - bottom)) * height;
}

float ChartFrame::getDay(float px) const {
    return left + (px - x) / width * (right - left);
}
