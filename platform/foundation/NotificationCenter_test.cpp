/*
 * Checks delivery by name, the tie between an observer and its owner's lifetime, removal in the
 * middle of a delivery, and wrapped objects as payload. Each test creates a TestLoop before
 * touching the default center, so observers left by one test do not reach the next.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestLoop.h"

namespace platform {
namespace {

struct Page {
    int calls = 0;
};

TEST(NotificationCenter, DeliversToObserversOfTheNameWithObjectAndUserInfo) {
    TestLoop t;
    auto& nc = NotificationCenter::defaultCenter();
    auto page = std::make_shared<Page>();
    Value got;
    // The page is captured by reference; a captured shared_ptr copy would make the observer keep
    // its own owner alive.
    nc.addObserver(page, "GROUNTALK", [&](const Notification& n) {
        page->calls++;
        got = n.object;
        EXPECT_EQ(n.userInfo->integerForKey("k"), 7);
    });
    nc.postNotificationName("OTHER", Value(1));
    nc.postNotificationName("GROUNTALK", Value("body"), Dictionary::make({{"k", 7}}));
    EXPECT_EQ(page->calls, 1);
    EXPECT_TRUE(got.equalsString("body"));
}

TEST(NotificationCenter, ObserverWhoseOwnerIsGoneIsNeverCalledAndIsPruned) {
    TestLoop t;
    auto& nc = NotificationCenter::defaultCenter();
    int calls = 0;
    auto page = std::make_shared<Page>();
    nc.addObserver(page, "n", [&](const Notification&) { ++calls; });
    EXPECT_EQ(nc.observerCount("n"), 1u);
    page.reset();
    nc.postNotificationName("n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(nc.observerCount("n"), 0u);
}

TEST(NotificationCenter, RemoveByOwnerAndByIdAlsoDuringDelivery) {
    TestLoop t;
    auto& nc = NotificationCenter::defaultCenter();
    auto a = std::make_shared<Page>();
    auto b = std::make_shared<Page>();
    // In the first post a runs, b is skipped through its removed flag, and the token observer
    // runs. The second post reaches only the token observer, giving 1, 0 and 2 calls.
    nc.addObserver(a, "n", [&](const Notification&) {
        a->calls++;
        nc.removeObserver(b);  // b must not be called in this delivery
        nc.removeObserver(a);  // removing itself is safe
    });
    nc.addObserver(b, "n", [&](const Notification&) { b->calls++; });
    int tokenCalls = 0;
    auto id = nc.addObserver("n", [&](const Notification&) { ++tokenCalls; });
    nc.postNotificationName("n");
    nc.postNotificationName("n");
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 0);
    EXPECT_EQ(tokenCalls, 2);
    nc.removeObserver(id);
    nc.postNotificationName("n");
    EXPECT_EQ(tokenCalls, 2);
}

TEST(NotificationCenter, OwnerMayRemoveItselfInItsDestructor) {
    TestLoop t;
    struct Controller : std::enable_shared_from_this<Controller> {
        int calls = 0;
        void observe() {
            // weak_from_this() is empty until a shared_ptr owns the object, so observe() is called
            // after make_shared and not from the constructor.
            NotificationCenter::defaultCenter().addObserver(
                weak_from_this(), "n", [this](const Notification&) { ++calls; });
        }
        // The weak pointer has already expired here but still shares the control block, which is
        // what removal compares. shared_from_this() would throw at this point.
        ~Controller() { NotificationCenter::defaultCenter().removeObserver(weak_from_this()); }
    };
    auto c = std::make_shared<Controller>();
    c->observe();
    auto other = std::make_shared<Controller>();
    other->observe();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("n"), 2u);
    c.reset();
    // Both controllers observe the same name; only the entry with the destroyed one's control
    // block went.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("n"), 1u);
    NotificationCenter::defaultCenter().postNotificationName("n");
    EXPECT_EQ(other->calls, 1);
}

TEST(NotificationCenter, ObjectsTravelAsWrappedValues) {
    TestLoop t;
    struct Record {
        int id;
    };
    auto rec = std::make_shared<Record>(Record{5});
    std::shared_ptr<Record> got;
    NotificationCenter::defaultCenter().addObserver(
        "RecvMessage", [&](const Notification& n) { got = n.object.object<Record>(); });
    NotificationCenter::defaultCenter().postNotificationName("RecvMessage", Value::object(rec));
    // Compares pointers: the observer gets the same record, not a copy.
    EXPECT_EQ(got, rec);
}

}  // namespace
}  // namespace platform
