// AnalystAssetCell: one analyst tile of the red-packet form: the head picture, the nickname
// and a check box that shows whether this analyst is the one ticked. The tile takes no
// touches of its own in the box; the form puts a tap recogniser on the whole tile.
// AnalystCell holds three of them. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class AnalystAssetCell : public platform::View {
  public:
    explicit AnalystAssetCell(const platform::Rect& frame);

    // Shows an analyst row ("headimg", "nickname").
    void setRow(const platform::Value& row);

    std::shared_ptr<platform::ImageView> headImage;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Button> checkBox;
    int index = -1;  // the row's index in the form's list; -1 for an empty tile
    const char* className() const override { return "AnalystAssetCell"; }
};
