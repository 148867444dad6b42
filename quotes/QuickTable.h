// QuickTable: the radio news list of the news-flash tab. News-flash items ("Title", "Content",
// "Time"), newest first, twenty to a page (request 160601), extended at the top by the pushes
// "QiuckNewsPush". It holds the read-aloud cursor `currentNum` and moves it on a row tap, on
// the radio bar's previous and next buttons and when a reading ends on its own; the reading
// itself is its delegate's (the news-flash tab). At either end of the list it posts
// "STOPSPEAK" and shows a toast. The cursor never points past the list. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/net/PageRequests.h"
#include "core/ui/BaseTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/SpeechSynthesizer.h"

// What the list asks of the page that reads its items aloud.
class QuickTableDelegate {
  public:
    virtual ~QuickTableDelegate() = default;
    // Shows the text on the radio bar and reads it aloud.
    virtual void viewContentLabel(const std::string& text) = 0;
    // Shows the text on the radio bar only.
    virtual void viewFirstText(const std::string& text) = 0;
    // The speech client, asked whether it is speaking (may be null).
    virtual std::shared_ptr<platform::SpeechSynthesizer> speechSynthesizer() = 0;
};

class QuickTable : public BaseTableView {
  public:
    static constexpr int kPageSize = 20;
    static constexpr int kTextTag = 1724;
    static constexpr int kTimeTag = 1725;
    static constexpr const char* kReuseIdentifier = "QuickCell";

    explicit QuickTable(const platform::Rect& frame);

    int32_t pages = 0;
    int32_t currentNum = 0;
    bool isNew = false;
    std::weak_ptr<QuickTableDelegate> quickDelegate;

    void setCurrentNum(int32_t n) { currentNum = n; }
    void setPages(int32_t p) { pages = p; }
    void setQuickDelegate(std::weak_ptr<QuickTableDelegate> d) { quickDelegate = std::move(d); }
    // Room left under the last row when the list is scrolled to its end, counted up from the
    // list's bottom edge (the load-more footer takes its part): what lies over the list there
    // (the radio page's back-to-top button) then covers no row.
    void setBottomClearance(double points) { bottomClearance_ = points; }

    void sentRequest() override;
    void sentMoreRequest() override;
    // Handler of "QiuckNewsPush": the notification's object is the push's dictionary.
    void recvNews(const platform::Notification& note);
    // "Content" of the item at the index as text ("" outside the list).
    std::string getContent(int index) const;
    void playLast();
    void playNext();
    void autoPlayNext();

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    const char* className() const override { return "QuickTable"; }

  private:
    void load(int page);
    void handleReply(const platform::Value& reply, int page);
    void moveTo(int index);
    void stopAtEnd(const char* toast);
    bool speaking();
    std::weak_ptr<QuickTable> weakSelf();
    static std::string itemText(const platform::Value& item, const char* key);

    PageRequests pageRequests_;
    double bottomClearance_ = 0;
};
