/*
 * Sets three closures on the shared NetReport that look WDAlert up at each report; calling it
 * again just sets them anew.
 */
#include "core/ui/NetReportThroughAlert.h"

#include <chrono>

#include "core/net/InitDataClass.h"
#include "core/net/NetReport.h"
#include "core/ui/WDAlert.h"

void reportNetworkThroughAlert() {
    auto& report = NetReport::shared();
    report.showLoading = [](const std::string& title) {
        // The conversion to duration<double> gives seconds and keeps any fraction of the time-out.
        constexpr double kChainTimeout =
            std::chrono::duration<double>(InitDataClass::kTimeout).count();
        WDAlert::shareAlert()->showLodingWithTitle(title, nullptr, kChainTimeout);
    };
    report.hideLoading = [] { WDAlert::shareAlert()->hiddenHUD(); };
    report.showMessage = [](const std::string& message, double seconds) {
        WDAlert::showAlertWithMessage(message, seconds);
    };
}
