// The alert operations of PCUntilities: they show a platform alert, so they are built with the
// views rather than with the rest of the class, whose library does not link the view system.
#include "core/util/PCUntilities.h"
#include "platform/ui/AlertView.h"

void PCUntilities::alertWithMessage(const std::string& message, const std::string& title) {
    auto alert = std::make_shared<platform::AlertView>(
        title, message, std::weak_ptr<platform::AlertViewDelegate>(), "确定");
    alert->show();
}

void PCUntilities::alertWithMessage(const std::string& message) {
    alertWithMessage(message, "提示");
}
