// CodeListEditor: what the editors of an ordered code list share (the watchlist editor, the quote
// tab chooser, the live-room category chooser): the chosen tiles of the list kept in the
// settings store under one SaveZixuan key, three to a row, and the tiles' callbacks: a tap on
// a candidate appends its code, a tap on a chosen tile removes it, and a long press (which
// vibrates as it begins) drags a chosen tile over another to swap the two. Every change is
// written at once; after an add or a delete the owner rebuilds and reloads (onListChanged). A
// drag swaps the stored codes of the two tiles by the codes themselves, so stored codes that
// show no tile do not shift the swap. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/AssetView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

class CodeListEditor : public std::enable_shared_from_this<CodeListEditor> {
  public:
    static constexpr int kChosenTagBase = 100000;
    static constexpr int kCandidateTagBase = 10000;

    explicit CodeListEditor(std::string key) : key(std::move(key)) {}

    std::string key;
    std::vector<std::shared_ptr<AssetView>> rectArray;
    platform::Rect spaceR;
    std::function<void()> onListChanged;

    // Lays one style-1 tile per chosen entry {"code", "name"} into the container: column
    // k mod 3, row k div 3, width (W - 40) / 3, height 35, at y firstY + 45 * row. Returns the
    // bottom of the last tile, or 0 when there is none.
    double layTiles(platform::View& container, const platform::List& chosen, double width,
                    double firstY);
    // A candidate tile of style 0 set up for the item (made by the caller once per cell).
    void setUpCandidate(AssetView& tile, const std::string& name, const std::string& code, int item,
                        bool chosen);

    // The callbacks.
    void add(AssetView& tile, bool isDelete);
    void remove(AssetView& tile, bool isDelete);
    void move(AssetView& tile, platform::Point point, int phase);

    // Strictly inside: all four edges excluded.
    static bool thePointInRect(platform::Point p, const platform::Rect& r);
    // The position in rectArray of the first tile, other than the dragged one, that holds the
    // point strictly inside; -1 when none.
    int findItem(platform::Point p, int moveViewTag) const;
};
