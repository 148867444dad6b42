// The GET helper, against the local service stand-in.
#include "core/util/RequstDatas.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestLoop.h"
#include "platform/testing/UiTestScope.h"
#include "service/Service.h"

namespace {

// Gives each test a UI scope, whose loop delivers the answers, and a data folder.
class RequstDatasTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
};

TEST_F(RequstDatasTest, GetHelperHandsOverTheBodyOrNone) {
    service::Service svc;
    ASSERT_TRUE(svc.start().ok());
    std::vector<std::optional<std::string>> bodies;
    auto a = std::make_shared<RequstDatas>();
    a->receiveData = [&](const std::optional<std::string>& body) { bodies.push_back(body); };
    a->requestDataWithUrl("http://127.0.0.1:" + std::to_string(svc.ports().http) +
                          "/web/about.html");
    auto b = std::make_shared<RequstDatas>();
    // Both requests report into the same vector.
    b->receiveData = a->receiveData;
    b->requestDataWithUrl("http://127.0.0.1:1/unreachable");
    // Dropping the last outside owners before the loop runs shows that a pending request keeps its
    // object alive.
    a.reset();
    b.reset();
    // The callbacks write to a local vector, so both must have run before the test ends.
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return bodies.size() == 2; }));
    // The answers may come in either order, so bodies are counted and not matched by position.
    int withBody = 0;
    for (const auto& body : bodies) {
        if (body) {
            ++withBody;
            EXPECT_NE(body->find("关于我们"), std::string::npos);
        }
    }
    EXPECT_EQ(withBody, 1);
    svc.stop();
}

}  // namespace
