/*
 * Builds a quote tile's labels once, sized from the frame given to the constructor; nothing here
 * lays them out again if the frame changes later.
 */
#include "quotes/CellAsset.h"

using platform::Color;
using platform::Rect;

CellAsset::CellAsset(const Rect& frame) : View(frame) {
    // Ten points stay free above and below: a tile 80 high gives rows of 20 at 10, 30 and 50.
    const double w = frame.width(), h = (frame.height() - 20) / 3;
    auto make = [&](double y, const platform::Font& font) {
        auto l = std::make_shared<platform::Label>(Rect(0, y, w, h));
        l->setTextAlignment(platform::TextAlignment::Center);
        l->setTextColor(Color::rgb(217, 216, 216));
        l->setBackgroundColor(Color::clear());
        l->setFont(font);
        addSubview(l);
        return l;
    };
    name = make(10, platform::Font::boldSystem(15));
    // A long name ("美原油连续") shrinks to fit the tile rather than losing its end.
    name->setAdjustsFontSizeToFitWidth(true);
    name->setMinimumFontSize(10);
    price = make(10 + h, platform::Font::system(12));
    flv = make(10 + 2 * h, platform::Font::system(12));
}
