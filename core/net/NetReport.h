// NetReport: how the start-up chain shows the user what it is doing. The network code has no
// screens of its own: the composition root points these at the loading indicator and the
// alert at launch; a report that nobody set shows nothing. Main thread.
#pragma once

#include <functional>
#include <string>

struct NetReport {
    // Shows the loading indicator with a title ("请稍等...").
    std::function<void(const std::string& title)> showLoading;
    // Hides the loading indicator.
    std::function<void()> hideLoading;
    // A timed message ("数据请求超时").
    std::function<void(const std::string& message, double seconds)> showMessage;

    // The process's one set of reports.
    static NetReport& shared();

    // Call the report when it is set.
    static void loading(const std::string& title);
    static void loaded();
    static void message(const std::string& message, double seconds);
};
