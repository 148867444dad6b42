#include "messages/MemberTableViewCell.h"

#include "platform/ui/Screen.h"

using platform::Rect;

double MemberTableViewCell::slotSize() {
    return (platform::Screen::main().size().width - 50) / 4;
}

MemberTableViewCell::MemberTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuse) {
    const double s = slotSize();
    setBackgroundColor(platform::Color::white());
    for (int i = 0; i < kSlots; ++i) {
        const double x = 10 + i * (s + 10);
        auto image = std::make_shared<platform::ImageView>(Rect(x, 10, s, s));
        image->setBackgroundColor(platform::Color::clear());
        image->setUserInteractionEnabled(true);
        contentView().addSubview(image);
        auto label = std::make_shared<platform::Label>(Rect(x, 10 + s, s, 30));
        label->setBackgroundColor(platform::Color::clear());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setLineBreakMode(platform::LineBreakMode::CharWrap);
        label->setFont(platform::Font::system(12));
        contentView().addSubview(label);
        imageArray[size_t(i)] = image;
        labelArray[size_t(i)] = label;
    }
}
