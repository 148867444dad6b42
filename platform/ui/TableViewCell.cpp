/*
 * Builds, lays out and paints one table row, and turns a touch on it into a tap. The setters for
 * accessory and background only swap the stored view and ask for a layout; layoutSubviews then
 * puts the new view in the tree and gives the parts their frames. Highlight, separator and
 * built-in accessory are no views: draw paints them from the fields. A touch goes through
 * setHighlighted and, if it ends inside the cell, reaches onTap.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touch.h"

namespace platform {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    contentView_ = std::make_shared<View>(Rect{0, 0, 320, 44});
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::system(18));
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(Font::system(style == TableViewCellStyle::Subtitle ? 12 : 17));
    detailTextLabel_->setTextColor(style == TableViewCellStyle::Value1 ? Color::gray()
                                                                       : Color::black());
    imageView_ = std::make_shared<ImageView>();
    addSubview(contentView_);
    contentView_->addSubview(imageView_);
    contentView_->addSubview(textLabel_);
    // The detail label exists in the Default style too, only outside the tree, so setHighlighted
    // and detailTextLabel() can use it without a null check.
    if (style_ != TableViewCellStyle::Default) contentView_->addSubview(detailTextLabel_);
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
    // The old view must leave the tree here, as layoutSubviews knows only the current one. Null
    // clears the accessory and gives its width back to the content.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    setNeedsLayout();
}

void TableViewCell::setSelected(bool s, bool) {
    // The comparison has to come before the assignment, so that setting the same value again asks
    // for no redraw.
    if (s != selected_) setNeedsDisplay();
    selected_ = s;
}

void TableViewCell::setHighlighted(bool h, bool) {
    if (h != highlighted_) setNeedsDisplay();
    highlighted_ = h;
    textLabel_->setHighlighted(h);
    detailTextLabel_->setHighlighted(h);
}

void TableViewCell::layoutSubviews() {
    if (backgroundView_ && !backgroundView_->superviewPtr()) insertSubview(backgroundView_, 0);

    Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    double accW = 0;
    // A custom view wins over accessoryType, here and in draw. It keeps its own size and stands 15
    // points from the right edge: a view 20 wide in a cell 320 wide starts at x 285, and the
    // content ends at 280.
    if (accessoryView_) {
        if (!accessoryView_->superviewPtr()) addSubview(accessoryView_);
        Size s = accessoryView_->frame().size;
        accessoryView_->setFrame(
            {b.width() - 15 - s.width, (b.height() - s.height) / 2, s.width, s.height});
        accW = s.width + 20;
    } else if (accessoryType != TableViewCellAccessory::None) {
        accW = 33;
    }
    contentView_->setFrame({0, 0, b.width() - accW, b.height()});
    Rect c = contentView_->bounds();
    double x = 15;
    if (auto img = imageView_->image()) {
        Size s = img->size();
        imageView_->setFrame({15, (c.height() - s.height) / 2, s.width, s.height});
        x = 15 + s.width + 15;
    } else {
        imageView_->setFrame({});
    }
    // In a cell 320 wide with a disclosure indicator and no image, the content is 287 wide, x is
    // 15 and w is 257. The clamp keeps a narrow cell from giving the labels a negative width.
    double w = std::max(0.0, c.width() - x - 15);
    switch (style_) {
        case TableViewCellStyle::Default:
            textLabel_->setFrame({x, 0, w, c.height()});
            break;
        case TableViewCellStyle::Subtitle:
            textLabel_->setFrame({x, c.height() / 2 - 20, w, 22});
            detailTextLabel_->setFrame({x, c.height() / 2 + 2, w, 16});
            break;
        case TableViewCellStyle::Value1:
            textLabel_->setFrame({x, 0, w * 0.6, c.height()});
            // Starting at 0.4 of w and 0.6 of w wide, the detail ends where the text area ends:
            // 117.8 + 154.2 = 272 when w is 257.
            detailTextLabel_->setFrame({x + w * 0.4, 0, w * 0.6, c.height()});
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
            break;
        case TableViewCellStyle::Value2:
            textLabel_->setFrame({x, 0, 70, c.height()});
            textLabel_->setTextAlignment(TextAlignment::Right);
            detailTextLabel_->setFrame({x + 76, 0, std::max(0.0, w - 76), c.height()});
            break;
    }
    if (deleteButton_) {
        deleteButton_->setFrame({b.width() - 82, 0, 82, b.height()});
        // The accessory view may have been added after the button and would then cover it.
        bringSubviewToFront(deleteButton_.get());
    }
}

void TableViewCell::draw(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    bool lit = (highlighted_ || selected_) && selectionStyle != TableViewCellSelectionStyle::None;
    if (lit) {
        if (selectedBackgroundView_) {
            // Drawn here so it needs no place in the tree.
            g.fillRect(b, selectedBackgroundView_->backgroundColor());
        } else {
            g.fillRect(b, selectionStyle == TableViewCellSelectionStyle::Blue
                              ? Color::rgb(0, 122, 255)
                              : Color::white(0.85));
        }
    }
    if (separatorShown_) {
        g.fillRect({separatorLeft_, b.height() - 0.5, b.width() - separatorLeft_, 0.5},
                   separatorColor_);
    }
    double cx = b.width() - 20, cy = b.height() / 2;
    if (!accessoryView_) {
        if (accessoryType == TableViewCellAccessory::DisclosureIndicator) {
            g.setStrokeColor(Color::white(0.78));
            g.setLineWidth(2);
            g.strokePolyline({{cx - 4, cy - 6}, {cx + 2, cy}, {cx - 4, cy + 6}});
        } else if (accessoryType == TableViewCellAccessory::Checkmark) {
            g.setStrokeColor(Color::rgb(0, 122, 255));
            g.setLineWidth(2);
            g.strokePolyline({{cx - 8, cy}, {cx - 3, cy + 5}, {cx + 5, cy - 6}});
        } else if (accessoryType != TableViewCellAccessory::None) {
            // Both detail types end up here and look alike: a ring 18 points across, centred on
            // cx, cy.
            g.setStrokeColor(Color::rgb(0, 122, 255));
            g.setLineWidth(1);
            g.beginPath();
            g.addEllipse({cx - 9, cy - 9, 18, 18});
            g.strokePath();
        }
    }
}

void TableViewCell::showDeleteButton(const std::string& title, std::function<void()> onDelete) {
    if (!deleteButton_) {
        deleteButton_ = std::make_shared<Button>();
        deleteButton_->setBackgroundColor(Color::red());
        deleteButton_->setTitleColor(Color::white());
    }
    deleteButton_->setTitle(title);
    // The button is kept when this is called again, so the action of the earlier call has to go
    // first; otherwise one tap could run both.
    deleteButton_->removeTarget(nullptr);
    deleteButton_->addAction(ControlEventTouchUpInside, [onDelete = std::move(onDelete)](Control&) {
        if (onDelete) onDelete();
    });
    addSubview(deleteButton_);
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::hideDeleteButton() {
    if (deleteButton_) deleteButton_->removeFromSuperview();
    deleteButton_.reset();
}

void TableViewCell::touchesBegan(const TouchList&) {
    if (selectionStyle != TableViewCellSelectionStyle::None) setHighlighted(true);
}

void TableViewCell::touchesEnded(const TouchList& touches) {
    setHighlighted(false);
    // Only the first touch counts. The highlight is already off at this point, so a finger lifted
    // outside the cell leaves no trace.
    if (touches.empty() || !bounds().contains(touches[0]->locationInView(this))) return;
    // The handler may drop the last other reference to this cell, for instance by reloading the
    // table; keep holds the cell until onTap returns.
    auto keep = sharedView();
    if (onTap) onTap(*this);
}

void TableViewCell::touchesCancelled(const TouchList&) {
    setHighlighted(false);
}

}  // namespace platform
