/*
 * Forwards each report to whichever callback is set in the one shared instance and does nothing
 * when that callback is empty.
 */
#include "core/net/NetReport.h"

NetReport& NetReport::shared() {
    static NetReport reports;
    return reports;
}

void NetReport::loading(const std::string& title) {
    if (shared().showLoading) shared().showLoading(title);
}

void NetReport::loaded() {
    if (shared().hideLoading) shared().hideLoading();
}

void NetReport::message(const std::string& message, double seconds) {
    if (shared().showMessage) shared().showMessage(message, seconds);
}
