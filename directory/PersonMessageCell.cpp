/*
 * Builds the two labels of a row once, with fonts, colours and frames; the table sets the texts,
 * the line count and the value label's height for each row.
 */
#include "directory/PersonMessageCell.h"

#include "platform/ui/Screen.h"

using namespace platform;

PersonMessageCell::PersonMessageCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier) {
    // Laid out for a 320-point screen; the value label widens with the screen.
    titleLable = std::make_shared<Label>(Rect{15, 10, 65, 20});
    titleLable->setFont(Font::system(14));
    titleLable->setTextColor(Color::gray());
    contentLabel = std::make_shared<Label>(Rect{kValueX, 10, 275 - kValueX + 20, 20});
    contentLabel->setFont(Font::system(14));
    contentLabel->setTextColor(Color::black());
    Rect f = contentLabel->frame();
    // The width starts as 275 - 85 + 20 = 210; a 375-point screen adds 55 and makes it 265.
    f.size.width += Screen::main().size().width - 320;
    contentLabel->setFrame(f);
    for (auto& l : {titleLable, contentLabel}) {
        l->setBackgroundColor(Color::clear());
        contentView().addSubview(l);
    }
}
