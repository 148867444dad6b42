/*
 * Shows a list of options to tick and sends the ticked ones as one comma-joined text. Two
 * containers hold the choice and have to change together: dict, keyed by the row number as text,
 * decides the checkmarks, while selectArray keeps the option texts in the order they are sent.
 * viewDidLoad fills both from intever, so that text must be set before the view loads; a tap
 * updates both and reloads the table. save sends what joinedChoice builds from selectArray and
 * leaves the page when the success handler runs.
 */
#include "account/identity/InterViewController.h"

#include <algorithm>

#include "account/identity/AccountForm.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using platform::Value;

InterViewController::InterViewController() {
    setTitle("兴趣爱好");
}

void InterViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    std::weak_ptr<InterViewController> weak = selfAs<InterViewController>();
    AccountForm::stylePage(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    AccountForm::addRightBarButton(*this, "确认", 52, 30, 15, [weak] {
        if (auto self = weak.lock()) self->save();
    });
    // The initial choice takes the list's order; unknown parts are dropped.
    std::vector<std::string> parts;
    // The last part has no comma after it, so it is pushed before the npos test ends the loop. An
    // empty intever yields one empty part, which equals no option and leaves nothing ticked.
    for (size_t start = 0;;) {
        const size_t comma = intever.find(',', start);
        parts.push_back(
            intever.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Options drive the outer loop, so "股票,黄金" gives selectArray 黄金, 股票 and dict keys "3" and "0".
    // The comparison is exact: a part with a blank beside it counts as unknown.
    for (size_t i = 0; i < interArray.size(); ++i)
        for (const auto& part : parts)
            if (part == interArray[i]) {
                dict[std::to_string(i)] = "1";
                selectArray.push_back(interArray[i]);
            }
    const platform::Size s = platform::Screen::main().size();
    tableView = std::make_shared<platform::TableView>(platform::Rect(0, 0, s.width, s.height - 64));
    tableView->setBackgroundColor(platform::Color::clear());
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    view()->addSubview(tableView);
}

std::shared_ptr<platform::TableViewCell> InterViewController::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    // A reused cell may still carry another row's state, so text and accessory are both set on
    // every call; without the explicit None an old checkmark would stay on an unticked row.
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                         "Cell");
    cell->textLabel().setText(interArray[size_t(ip.row)]);
    cell->accessoryType = dict.count(std::to_string(ip.row))
                              ? platform::TableViewCellAccessory::Checkmark
                              : platform::TableViewCellAccessory::None;
    return cell;
}

std::shared_ptr<platform::View> InterViewController::viewForHeaderInSection(platform::TableView&,
                                                                            int) {
    auto v = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 20));
    v->setBackgroundColor(platform::Color::clear());
    return v;
}

std::shared_ptr<platform::View> InterViewController::viewForFooterInSection(platform::TableView&,
                                                                            int) {
    auto v = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 10));
    v->setBackgroundColor(platform::Color::clear());
    return v;
}

void InterViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                  const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || size_t(ip.row) >= interArray.size()) return;
    const std::string key = std::to_string(ip.row);
    const std::string& option = interArray[size_t(ip.row)];
    // erase returns the number of entries removed, so this one call both tests for a tick and
    // clears it. Ticking again appends at the end: from 黄金, 外汇, two taps on 黄金 give 外汇, 黄金.
    if (dict.erase(key)) {
        selectArray.erase(std::remove(selectArray.begin(), selectArray.end(), option),
                          selectArray.end());
    } else {
        dict[key] = "1";
        selectArray.push_back(option);
    }
    table.reloadData();
}

std::string InterViewController::joinedChoice() const {
    std::string out;
    // The comma goes in front of an item once out has text, so there is none at either end; with
    // nothing ticked the result is an empty string.
    for (const auto& s : selectArray) out += (out.empty() ? "" : ",") + s;
    return out;
}

void InterViewController::save() {
    auto params = platform::Dictionary::make(
        {{"Id", Value(platform::UserDefaults::standardUserDefaults().stringForKey("UserId"))},
         {"KeyEnum", Value("14")},
         {"Investment", Value(joinedChoice())}});
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    // The request can outlast the page. If the page is gone by then, the message still appears and
    // the indicator is still hidden, but nothing is popped.
    std::weak_ptr<InterViewController> weak = selfAs<InterViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110046",
        [weak](const Value&) {
            WDAlert::showAlertWithMessage("修改成功", 1.0);
            WDAlert::shareAlert()->hiddenHUD();
            if (auto self = weak.lock()) self->backAction();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void InterViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
