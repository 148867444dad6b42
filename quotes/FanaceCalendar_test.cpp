// The finance calendar against the stand-in: twenty events offer a second page, moving to the
// next day sends the day the last reply named, the empty day's invitation, and the cell's
// values, signs, colours, stars and row height.
#include "quotes/FanaceCalendar.h"

#include "quotes/CalenderTableViewCell.h"
#include "quotes/NewsTestSupport_test.h"

using namespace platform;

namespace {

// The calendar sits in the test window, so the empty-day panel can be found on screen as well as
// through its superview.
class FanaceCalendarTest : public NewsTest {
  protected:
    std::shared_ptr<FanaceCalendar> cal;

    void SetUp() override {
        NewsTest::SetUp();
        cal = std::make_shared<FanaceCalendar>(Rect{0, 44, 320, 397});
        scope.window().addSubview(cal);
    }
    // Puts the given number of events on day 8, makes it today and surrounds it with two empty
    // days. The event count is the only thing that varies between runs.
    void setDay(int events) {
        std::string list = "[";
        for (int i = 0; i < events; ++i)
            list += std::string(i ? "," : "") + "{\"Event\":\"事件" + std::to_string(i) +
                    "\",\"Actual\":\"1\",\"Star\":1}";
        setData(
            "calendar", "days",
            "[{\"Day\":7,\"list\":[]},{\"Day\":8,\"list\":" + list + "]},{\"Day\":9,\"list\":[]}]");
        setData("calendar", "today", "8");
    }
};

TEST_F(FanaceCalendarTest, TwentyEventsOfferASecondPageNineteenDoNot) {
    // The two sides of the paging limit: 19 rows are a short page, 20 a full one.
    for (auto [events, more] : {std::pair{19, false}, std::pair{20, true}}) {
        setDay(events);
        cal->sentRequest();
        settle();
        EXPECT_EQ(cal->data->count(), size_t(events));
        EXPECT_EQ(cal->isMore, more) << events;
        EXPECT_EQ(cal->noNews->superview(), nullptr);
    }
    // The loop's last sentRequest set the page back to 1, so this one must ask for page 2.
    cal->sentMoreRequest();
    settle();
    EXPECT_NE(requestJsons("160602").back().find("\"PageIndex\":2"), std::string::npos);
}

TEST_F(FanaceCalendarTest, DaysFollowTheNeighboursTheServerNames) {
    cal->sentRequest();
    settle();
    EXPECT_EQ(cal->lastTime, 20141212);
    EXPECT_EQ(cal->nextTime, 20141216);
    cal->nextNews();
    settle();
    cal->nextNews();
    settle();
    const auto sent = requestJsons("160602");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find("\"ChooseDay\":0"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("\"ChooseDay\":20141216"), std::string::npos) << sent[1];
    EXPECT_NE(sent[2].find("\"ChooseDay\":20141217"), std::string::npos) << sent[2];
    // The last day has no events: the invitation to rate the app shows.
    EXPECT_EQ(cal->data->count(), 0u);
    EXPECT_EQ(cal->noNews->superview().get(), cal.get());
    EXPECT_TRUE(ui().exists("这就去评价"));
    // The last day names no next day, but its reply still names the previous one, which lastNews
    // uses to get back to a day with two events.
    EXPECT_EQ(cal->nextTime, 0);
    cal->lastNews();
    settle();
    EXPECT_EQ(cal->data->count(), 2u);
    EXPECT_EQ(cal->noNews->superview(), nullptr);
}

TEST(CalenderTableViewCell, ValuesSignsColoursAndStars) {
    struct Row {
        const char* actual;
        Color colour;
    };
    // A leading minus gives the green, while a positive or an empty value gives the red.
    for (const Row& r : {Row{"-0.3%", Color::rgb(50, 127, 20)},
                         Row{"0.5%", Color::rgb(184, 25, 37)}, Row{"", Color::rgb(184, 25, 37)}}) {
        auto cell = std::make_shared<CalenderTableViewCell>();
        cell->setDict(Dictionary::make({{"Event", "短"},
                                        {"Previous", "&pound;1.2"},
                                        {"Forecast", "&EURO;3&Yen;"},
                                        {"Actual", r.actual},
                                        {"Star", 2}}));
        cell->setFrame(Rect{0, 0, 320, 99});
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->actual->text(), std::string("结果 ") + r.actual);
        EXPECT_EQ(cell->actual->textColor(), r.colour) << r.actual;
        EXPECT_EQ(cell->previous->text(), "前值 £1.2");
        EXPECT_EQ(cell->forecast->text(), "预计 €3¥");
        EXPECT_TRUE(cell->star1->isSelected());
        EXPECT_TRUE(cell->star2->isSelected());
        EXPECT_FALSE(cell->star3->isSelected());
        // A star count outside 0..3 leaves the stars as they were.
        cell->setDict(Dictionary::make({{"Star", 7}}));
        cell->layoutIfNeeded();
        EXPECT_TRUE(cell->star2->isSelected());
    }
    // 99 is the height for a short text; 540 characters need more lines and must exceed it.
    EXPECT_EQ(CalenderTableViewCell::rowHeight("短"), 99);
    const std::string longText(60 * 3, 'x');
    EXPECT_GT(CalenderTableViewCell::rowHeight(longText + longText + longText), 99);
}

}  // namespace
