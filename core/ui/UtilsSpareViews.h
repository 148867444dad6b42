// The two spare operations of Utils (core/util/UtilsSpare.h) that need the view system: a
// view drawn into a picture and the screen size class. Nothing calls them. Main thread.
#pragma once

#include "platform/render/Geometry.h"
#include "platform/render/Image.h"
#include "platform/ui/View.h"

namespace Utils {

// The view and its subviews drawn into a picture of its frame's size (one pixel
// a point); none for a view of no size.
platform::ImagePtr getImageFromView(platform::View& view);
// 320 x 568 points on a 640 x 1136 screen, else 320 x 480.
platform::Size getScreenCGRectSize();

}  // namespace Utils
