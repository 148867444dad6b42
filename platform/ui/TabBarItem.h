// TabBarItem: a tab's title, pictures, tag and badge in the tab bar.
#pragma once

#include <string>

#include "platform/render/Image.h"

namespace platform {

struct TabBarItem {
    std::string title;
    ImagePtr image;
    ImagePtr selectedImage;
    int tag = 0;
    std::string badgeValue;
    bool enabled = true;
};

}  // namespace platform
