// The alert operations of PCUntilities.
#include <gtest/gtest.h>

#include "core/util/PCUntilities.h"
#include "platform/testing/UiTestScope.h"

// The first call checks the default title as well. The second alert is shown without dismissing
// the first, so only its own new texts are looked for.
TEST(PCUntilities, SpareAlert) {
    platform::UiTestScope scope;
    PCUntilities::alertWithMessage("已保存");
    EXPECT_TRUE(scope.ui().exists("提示"));
    EXPECT_TRUE(scope.ui().exists("已保存"));
    EXPECT_TRUE(scope.ui().exists("确定"));
    PCUntilities::alertWithMessage("内容", "标题");
    EXPECT_TRUE(scope.ui().exists("标题"));
    EXPECT_TRUE(scope.ui().exists("内容"));
}
