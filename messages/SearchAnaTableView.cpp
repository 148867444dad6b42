/*
 * Turns one reply of analysts into lettered sections and serves them to the table. sentRequest
 * asks the service with the current query; its reply handler stores the list, has sectionsFor
 * group it through letterFor, and then reloads. The counts, headers, cells and taps all read
 * talbeViewArray, so it has to be replaced before reloadData runs. Taps leave through openChat and
 * openPerson, which the owner may leave unset.
 */
#include "messages/SearchAnaTableView.h"

#include "core/net/RequestManage.h"
#include "core/util/PinyinObject.h"
#include "messages/SearchCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/AttributedText.h"
#include "platform/ui/Label.h"

using platform::Rect;

namespace {

// The order of the sections. letterFor may return only characters found here, since sectionsFor
// would drop an entry filed under any other.
constexpr const char* kLetters = "#ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Cuts ASCII blanks from both ends; as they never occur inside a multi-byte UTF-8 character,
// searching by byte cannot split one. For " \n李四 " the first kept byte is 2 and the last 7, so 6
// bytes remain.
std::string trimmedName(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto from = text.find_first_not_of(blanks);
    // A text of blanks alone has no start, and substr would throw on npos.
    if (from == std::string::npos) return {};
    return text.substr(from, text.find_last_not_of(blanks) - from + 1);
}

// The first code point of UTF-8 text (0 for a broken start).
char32_t firstCodePoint(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (s.empty()) return 0;
    if (p[0] < 0x80) return p[0];
    // The lead byte tells how many continuation bytes follow; -1 marks a continuation byte
    // standing at the start.
    int extra = (p[0] >= 0xF0) ? 3 : (p[0] >= 0xE0) ? 2 : (p[0] >= 0xC0) ? 1 : -1;
    // A text cut off inside its first character ends here, so the loop below stays within the
    // string.
    if (extra < 0 || s.size() < size_t(extra) + 1) return 0;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. "张" is
    // E5 BC A0: 5, then 0x17C, then 0x5F20.
    char32_t cp = p[0] & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

}  // namespace

SearchAnaTableView::SearchAnaTableView(const Rect& frame) : BaseTableView(frame) {
    bgimage = std::make_shared<platform::ImageView>(Rect(0, 0, 100, 100));
    bgimage->setImage("iv_no_search_live");
    // Centred across the width, with its middle 64 points above the middle of the table. It stays
    // hidden until a reload finds no sections.
    bgimage->setFrame(Rect((frame.width() - 100) / 2, frame.height() / 2 - 64 - 50, 100, 100));
    bgimage->setHidden(true);
    addSubview(bgimage);
}

std::string SearchAnaTableView::letterFor(const platform::Value& nickName) {
    if (!nickName.isString()) return "#";
    const std::string name = trimmedName(nickName.string());
    if (name.empty()) return "#";
    const char32_t cp = firstCodePoint(name);
    // The pinyin lookup takes one 16-bit unit. A larger code point would be cut to a different
    // character, 0x1F600 to 0xF600 for instance, so it goes under "#".
    if (cp == 0 || cp > 0xFFFF) return "#";
    char letter = PinyinObject::pinyinFirstLetter(char16_t(cp));
    // Sections are compared by upper-case letter, so "alice" has to come out as "A".
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return "#";
    return std::string(1, letter);
}

std::vector<SearchAnaTableView::Section> SearchAnaTableView::sectionsFor(
    const platform::List& entries) {
    std::vector<Section> out;
    if (!entries) return out;
    // Walks the whole list once per letter, which keeps the reply's order within a section:
    // "alice" before "ann" if they came so. Entries that are not dictionaries are skipped, and
    // letters without entries get no section.
    for (const char* l = kLetters; *l; ++l) {
        Section section{std::string(1, *l), {}};
        for (size_t i = 0; i < entries->count(); ++i) {
            platform::Dict e = (*entries)[i].asDict();
            if (e && letterFor(e->objectForKey("NickName")) == section.first)
                section.second.push_back(e);
        }
        if (!section.second.empty()) out.push_back(std::move(section));
    }
    return out;
}

void SearchAnaTableView::sentRequest() {
    // Asks for a single page large enough for the whole list, because the sections are built from
    // one reply; isMore is accordingly set to false when it arrives.
    auto params = platform::Dictionary::make(
        {{"PageSize", "2000000"},
         {"PageIndex", "1"},
         {"OwnerId", platform::UserDefaults::standardUserDefaults().stringForKey("UserId")},
         {"Query", query}});
    // The reply may come after the view is gone; the weak pointer lets it be dropped then without
    // keeping the view alive.
    std::weak_ptr<SearchAnaTableView> weak = selfAs<SearchAnaTableView>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "150060",
        [weak](const platform::Value& reply) {
            auto me = weak.lock();
            if (!me) return;
            auto list = reply.asList();
            if (list && !list->empty()) {
                me->data = list;
                me->talbeViewArray = sectionsFor(list);
            }
            me->isMore = false;
            me->doneLoadingTableViewData();
            me->reloadData();
        },
        [](const platform::Status&) {});
}

void SearchAnaTableView::reloadData() {
    // The picture shows exactly when there are no sections, so every reload brings it up to date.
    if (bgimage) bgimage->setHidden(!talbeViewArray.empty());
    BaseTableView::reloadData();
}

int SearchAnaTableView::numberOfSectionsInTableView(platform::TableView&) {
    return int(talbeViewArray.size());
}

int SearchAnaTableView::numberOfRowsInSection(platform::TableView&, int section) {
    if (section < 0 || section >= int(talbeViewArray.size())) return 0;
    return int(talbeViewArray[size_t(section)].second.size());
}

std::shared_ptr<platform::View> SearchAnaTableView::viewForHeaderInSection(platform::TableView&,
                                                                           int section) {
    auto header = std::make_shared<platform::View>(Rect(0, 0, frame().width(), 54));
    header->setBackgroundColor(platform::Color::rgb(232, 232, 232));
    auto label = std::make_shared<platform::Label>(Rect(10, 0, 100, 25));
    label->setFont(platform::Font::system(15));
    label->setTextColor(platform::Color::rgb(142, 128, 115));
    // A section out of range gets a header without text.
    if (section >= 0 && section < int(talbeViewArray.size()))
        label->setText(talbeViewArray[size_t(section)].first);
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell> SearchAnaTableView::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<SearchCell>(table.dequeueReusableCell("SearchCell"));
    if (!cell) {
        cell = std::make_shared<SearchCell>();
        cell->userHeadButton->setUserInteractionEnabled(true);
    }
    // ip must lie within talbeViewArray; the table learns its counts from the same array.
    const platform::Dict& e = talbeViewArray[size_t(ip.section)].second[size_t(ip.row)];
    cell->show(e->stringForKey("NickName"), e->stringForKey("Interest"),
               e->stringForKey("HeadImg"));
    // A reused cell still carries the action of the row it showed before. Without this removal,
    // one tap on the avatar would report both analysts.
    cell->userHeadButton->removeTarget(this);
    std::weak_ptr<SearchAnaTableView> weak = selfAs<SearchAnaTableView>();
    // The action keeps its own handle on the entry, since the reference e points into an array
    // that the next reply replaces.
    platform::Dict entry = e;
    cell->userHeadButton->addAction(
        platform::ControlEventTouchUpInside,
        [weak, entry](platform::Control&) {
            auto me = weak.lock();
            if (me && me->openPerson) me->openPerson(entry);
        },
        this);
    return cell;
}

void SearchAnaTableView::didSelectRowAtIndexPath(platform::TableView& table,
                                                 const platform::IndexPath& ip) {
    // Done before the range checks, so the row loses its highlight even when nothing opens.
    table.deselectRowAtIndexPath(ip, false);
    if (ip.section < 0 || ip.section >= int(talbeViewArray.size())) return;
    const auto& rows = talbeViewArray[size_t(ip.section)].second;
    if (ip.row < 0 || ip.row >= int(rows.size())) return;
    if (openChat) openChat(rows[size_t(ip.row)]);
}
