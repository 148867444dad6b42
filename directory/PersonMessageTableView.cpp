/*
 * Fetches an analyst's profile and shows it as five fixed rows. UId has to be set before
 * sentRequest, which sends it as the sole parameter; the reply's list replaces the stored one and
 * the table reloads. Row count, cells and heights are then read from that list, with introHeight
 * sizing both the last row and its label.
 */
#include "directory/PersonMessageTableView.h"

#include "core/net/RequestManage.h"
#include "core/util/FactoryFunction.h"
#include "directory/ForecastText.h"
#include "directory/PersonMessageCell.h"

using namespace platform;

namespace {

constexpr int kProfileRows = 5;
constexpr const char* kProfileTitles[kProfileRows] = {"地区", "性别", "擅长领域", "分析风格",
                                                      "简介"};

// The size 14 must match the font of the cell's value label. The added 20 is the 10 points above
// the label, which starts at y 10, and 10 below it.
double introHeight(const std::string& intro) {
    return FactoryFunction::getSizeWithStrig(intro, {PersonMessageTableView::kIntroWidth, 99999},
                                             14)
               .height +
           20;
}

}  // namespace

PersonMessageTableView::PersonMessageTableView(const Rect& frame) : BaseTableView(frame) {
    // The profile is a single record, so there is no further page to load.
    isLoadMoreButton = false;
}

void PersonMessageTableView::sentRequest() {
    // The callbacks hold a weak pointer: a pending request does not keep the table alive, and a
    // reply that comes after it is gone is dropped.
    std::weak_ptr<PersonMessageTableView> weak =
        std::dynamic_pointer_cast<PersonMessageTableView>(sharedView());
    RequestManage::requestWithParams(
        Dictionary::make({{"UId", UId}}), RequestManage::endpointURL(), "110061",
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            // A reply without a list clears the old data, and the table then has no rows.
            self->data = reply["Data"].asList();
            self->reloadData();
        },
        nullptr,
        [weak] {
            // After a reply or a failure alike the pull-down ends, so it can be pulled again.
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
}

std::string PersonMessageTableView::sexText(const Value& userSex) {
    return userSex.intValue() == 1 ? "男" : "女";
}

// Null both when nothing is loaded and when the first element is no dictionary, so callers check
// before reading a field.
Dict PersonMessageTableView::profile() const {
    if (!data || data->count() == 0) return nullptr;
    return data->objectAtIndex(0).asDict();
}

int PersonMessageTableView::numberOfRowsInSection(TableView&, int) {
    return data && data->count() > 0 ? kProfileRows : 0;
}

std::shared_ptr<TableViewCell> PersonMessageTableView::cellForRowAtIndexPath(TableView& t,
                                                                             const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<PersonMessageCell>(
        t.dequeueReusableCell(PersonMessageCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<PersonMessageCell>();
    cell->selectionStyle = TableViewCellSelectionStyle::None;
    Dict p = profile();
    const int row = ip.row;
    // Keeps a row outside the table from reading past the end of kProfileTitles.
    if (row < 0 || row >= kProfileRows) return cell;
    cell->titleLable->setText(kProfileTitles[row]);
    std::string value;
    if (p) {
        switch (row) {
            case 0:
                value = textOfValue(p->objectForKey("Area"));
                break;
            case 1:
                value = sexText(p->objectForKey("UserSex"));
                break;
            case 2:
                value = textOfValue(p->objectForKey("SpecialtyItems"));
                break;
            case 3:
                value = textOfValue(p->objectForKey("InvestRule"));
                break;
            default:
                value = textOfValue(p->objectForKey("Intro"));
                break;
        }
    }
    cell->contentLabel->setText(value);
    Rect f = cell->contentLabel->frame();
    if (row == 4) {
        cell->contentLabel->setNumberOfLines(0);
        cell->contentLabel->setLineBreakMode(LineBreakMode::CharWrap);
        // introHeight includes the margins, which belong to the row and not to the label.
        f.size.height = introHeight(value) - 20;
    } else {
        cell->contentLabel->setNumberOfLines(1);
        cell->contentLabel->setLineBreakMode(LineBreakMode::TruncateTail);
        f.size.height = 20;
    }
    cell->contentLabel->setFrame(f);
    return cell;
}

double PersonMessageTableView::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    if (ip.row != 4) return kRowHeight;
    Dict p = profile();
    return introHeight(p ? textOfValue(p->objectForKey("Intro")) : std::string());
}
