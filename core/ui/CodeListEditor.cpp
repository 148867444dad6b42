/*
 * Turns gestures on tiles into edits of the list stored under `key`. layTiles records the chosen
 * tiles in rectArray and tags them with their positions; move reads the position back from the
 * tag, so tags, array order and frames must stay in step through a swap. add and remove write the
 * store and leave the redrawing to onListChanged, whereas move rearranges the tiles in place and
 * does not call it. The editor must be held by a shared_ptr, or the tiles' weak pointers are empty
 * and their callbacks do nothing.
 */
#include "core/ui/CodeListEditor.h"

#include "core/store/SaveZixuan.h"
#include "platform/kits/SystemSound.h"

using platform::Color;
using platform::Rect;

double CodeListEditor::layTiles(platform::View& container, const platform::List& chosen,
                                double width, double firstY) {
    // Tiles of an earlier layout must go, or findItem would still match their frames and the new
    // tags would not equal the array positions.
    rectArray.clear();
    const double tw = (width - 40) / 3;
    double bottom = 0;
    std::weak_ptr<CodeListEditor> weak = weak_from_this();
    const std::size_t n = chosen ? chosen->count() : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const platform::Dict entry = chosen->objectAtIndex(k).asDict();
        const double c = double(k % 3), j = double(k / 3);
        // The 40 points taken from the width are four margins of 10. At width 340 a tile is 100
        // wide, and k = 4 falls in column 1, row 1: x = 110 + 10 = 120, y = firstY + 45.
        auto tile =
            std::make_shared<AssetView>(Rect((tw + 10) * c + 10, 45 * j + firstY, tw, 35), 1);
        tile->name->setText(entry ? entry->objectForKey("name").description() : "");
        tile->code = entry ? entry->objectForKey("code").description() : "";
        tile->setTag(kChosenTagBase + int(k));
        tile->actionFinish = [weak](AssetView& t, bool isDelete) {
            if (auto self = weak.lock()) self->remove(t, isDelete);
        };
        tile->actionMove = [weak](AssetView& t, platform::Point p, int phase) {
            if (auto self = weak.lock()) self->move(t, p, phase);
        };
        container.addSubview(tile);
        rectArray.push_back(tile);
        bottom = tile->frame().maxY();
    }
    return bottom;
}

void CodeListEditor::setUpCandidate(AssetView& tile, const std::string& name,
                                    const std::string& code, int item, bool chosen) {
    tile.name->setText(name);
    tile.code = code;
    tile.setTag(kCandidateTagBase + item);
    std::weak_ptr<CodeListEditor> weak = weak_from_this();
    tile.actionFinish = [weak](AssetView& t, bool isDelete) {
        if (auto self = weak.lock()) self->add(t, isDelete);
    };
    tile.setBackgroundColor(chosen ? Color::rgb(200, 131, 36) : Color::rgb(23, 27, 31));
}

void CodeListEditor::add(AssetView& tile, bool isDelete) {
    if (isDelete) return;
    // A code already in the list is not added twice, and the owner is not told, as nothing
    // changed.
    if (SaveZixuan::isExist(platform::Value(tile.code), key)) return;
    SaveZixuan::addZixuan(platform::Value(tile.code), key);
    if (onListChanged) onListChanged();
}

void CodeListEditor::remove(AssetView& tile, bool isDelete) {
    if (!isDelete) return;
    SaveZixuan::deleteZixuan(platform::Value(tile.code), key);
    // Comes last because the owner may rebuild the tiles in answer; the tile is not touched
    // afterwards.
    if (onListChanged) onListChanged();
}

bool CodeListEditor::thePointInRect(platform::Point p, const Rect& r) {
    return p.x > r.minX() && p.x < r.maxX() && p.y > r.minY() && p.y < r.maxY();
}

int CodeListEditor::findItem(platform::Point p, int moveViewTag) const {
    // The dragged tile is centred on the point, so without the tag test it would find itself.
    for (std::size_t i = 0; i < rectArray.size(); ++i)
        if (rectArray[i]->tag() != moveViewTag && thePointInRect(p, rectArray[i]->frame()))
            return int(i);
    return -1;
}

namespace {

int storedIndexOfCode(const platform::List& stored, const std::string& code) {
    for (std::size_t i = 0; stored && i < stored->count(); ++i)
        if (stored->objectAtIndex(i).description() == code) return int(i);
    return -1;
}

}  // namespace

// Phase 0 begins the drag and phase 2 ends it; any other value counts as movement. Throughout the
// drag spaceR is the free slot, where the tile lands when released.
void CodeListEditor::move(AssetView& tile, platform::Point point, int phase) {
    if (phase == 0) {
        spaceR = tile.frame();
        tile.setBackgroundColor(Color::darkGray());
        platform::SystemSound::play(platform::SystemSound::kVibrate);
        return;
    }
    if (phase == 2) {
        tile.setFrame(spaceR);
        tile.setBackgroundColor(Color::rgb(23, 27, 31));
        return;
    }
    if (auto* header = tile.superviewPtr()) header->bringSubviewToFront(&tile);
    tile.setCenter(point);
    const int found = findItem(point, tile.tag());
    if (found < 0) return;
    const int mine = tile.tag() - kChosenTagBase;
    // Rejects a tag that is no position in rectArray, before it is used as an index.
    if (mine < 0 || mine >= int(rectArray.size()) || mine == found) return;
    std::shared_ptr<AssetView> other = rectArray[std::size_t(found)];
    const Rect otherFrame = other->frame();
    // The other tile fills the free slot and its own slot becomes free. With tiles A, B, C,
    // dragging A over C gives C, B, A; going on over B gives C, A, B.
    other->setFrame(spaceR);
    spaceR = otherFrame;
    const platform::List stored = SaveZixuan::readZixuanSaveKey(key);
    // Positions in the store can differ from those on screen: if the store holds X, A, B and X has
    // no tile, A and B are tiles 0 and 1 but stored at 1 and 2. A code not found skips the write.
    const int a = storedIndexOfCode(stored, tile.code);
    const int b = storedIndexOfCode(stored, other->code);
    if (a >= 0 && b >= 0) SaveZixuan::exchangeWithIndex(std::size_t(a), std::size_t(b), key);
    std::swap(rectArray[std::size_t(mine)], rectArray[std::size_t(found)]);
    // The drag may go on to another tile, and the next call takes the position from the tag, so
    // both tags must match the swapped array.
    rectArray[std::size_t(mine)]->setTag(kChosenTagBase + mine);
    rectArray[std::size_t(found)]->setTag(kChosenTagBase + found);
}
