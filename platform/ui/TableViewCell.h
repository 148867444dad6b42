// TableViewCell: one row of a table view, reused by identifier: a content
// view with the default parts of its style (a text label, a detail label for
// the subtitle and value styles, an image), an accessory (disclosure
// indicator, checkmark or a custom view), selection and highlight, and a
// delete button shown by a swipe. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class Button;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessory {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark,
    DetailButton
};
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };

class TableViewCell : public View {
  public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }
    View& contentView() { return *contentView_; }
    const std::shared_ptr<View>& contentViewPtr() const { return contentView_; }
    Label& textLabel() { return *textLabel_; }
    Label& detailTextLabel() { return *detailTextLabel_; }
    ImageView& imageView() { return *imageView_; }

    TableViewCellAccessory accessoryType = TableViewCellAccessory::None;
    void setAccessoryView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Default;
    void setBackgroundView(std::shared_ptr<View> v);
    void setSelectedBackgroundView(std::shared_ptr<View> v) {
        selectedBackgroundView_ = std::move(v);
    }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h, bool animated = false);
    // Called before the table hands the cell out again; reset per-row state.
    virtual void prepareForReuse() {}

    // Swipe to delete.
    void showDeleteButton(const std::string& title, std::function<void()> onDelete);
    void hideDeleteButton();
    std::shared_ptr<Button> deleteButton() const { return deleteButton_; }

    void layoutSubviews() override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    void touchesBegan(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void touchesMoved(const TouchList&) override {}
    const char* className() const override { return "TableViewCell"; }

    // Set by the table: the line under the row.
    void setSeparator(bool show, const Color& color, double left) {
        if (show != separatorShown_ || color != separatorColor_ || left != separatorLeft_)
            setNeedsDisplay();
        separatorShown_ = show;
        separatorColor_ = color;
        separatorLeft_ = left;
    }
    // Set by the table: called when the user taps the cell.
    std::function<void(TableViewCell&)> onTap;

  private:
    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    std::shared_ptr<Button> deleteButton_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool separatorShown_ = false;
    Color separatorColor_;
    double separatorLeft_ = 15;
};

}  // namespace platform
