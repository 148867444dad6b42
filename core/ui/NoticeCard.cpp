/*
 * Assembles a fixed-size card and returns handles to the parts a caller needs; the title strip and
 * the rule are held by the card alone. Children are placed relative to the card, so moving it
 * moves them. Copies of the struct share the same views.
 */
#include "core/ui/NoticeCard.h"

#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Label.h"

using namespace platform;

NoticeCard NoticeCard::make(Point origin, const std::string& notice,
                            const std::string& closeLabel) {
    NoticeCard c;
    c.card = std::make_shared<View>(Rect{origin.x, origin.y, 260, 200});
    c.card->setBackgroundColor(Color::white());

    auto title = std::make_shared<Label>(Rect{0, 0, 260, 33});
    title->setBackgroundColor(Color::rgb(255, 7, 0));
    title->setText("公告");
    title->setTextColor(Color::white());
    title->setFont(Font::system(18));
    title->setTextAlignment(TextAlignment::Center);
    c.card->addSubview(title);

    // Runs from 43 to 157, leaving 10 below the title strip and 10 above the rule.
    c.text = std::make_shared<TextView>(Rect{10, 43, 240, 114});
    c.text->editable = false;
    c.text->setBackgroundColor(Color::clear());
    c.text->textColor = Color::rgb(51, 51, 51);
    c.text->font = Font::system(14);
    c.text->setText(notice);
    c.card->addSubview(c.text);

    auto line = std::make_shared<View>(Rect{0, 167, 260, 1});
    line->setBackgroundColor(Color::rgb(220, 220, 220));
    c.card->addSubview(line);

    const ImagePtr closeImage = Image::named("notic_close_nomal");
    // The button takes its size from the picture, so the picture has to be available here. One 100
    // wide starts at x = 80, and up to 30 of height fits above the card's foot.
    const Size size = closeImage->size();
    c.close = std::make_shared<Button>(Rect{(260 - size.width) / 2, 170, size.width, size.height});
    c.close->setImage(closeImage);
    c.close->setImage("notic_close_press", ControlStateHighlighted);
    c.close->setAccessibilityLabel(closeLabel);
    c.card->addSubview(c.close);
    return c;
}
