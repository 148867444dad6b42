/*
 * Keeps the makers in a map by class name. make() runs the maker afresh for each request and
 * treats a missing maker and one that returns null alike, so openers get a page either way.
 */
#include "core/ui/Pages.h"

#include <map>

#include "core/ui/EmptyPage.h"
#include "platform/foundation/Log.h"

namespace {

std::map<std::string, Pages::Maker>& makers() {
    static std::map<std::string, Pages::Maker> all;
    return all;
}

}  // namespace

void Pages::registerPage(const std::string& className, Maker maker) {
    // Empty makers are never stored: isRegistered() would count them, and calling one in make()
    // would throw.
    if (maker)
        makers()[className] = std::move(maker);
    else
        makers().erase(className);
}

bool Pages::isRegistered(const std::string& className) {
    return makers().count(className) != 0;
}

std::shared_ptr<platform::ViewController> Pages::make(const std::string& className) {
    auto it = makers().find(className);
    if (it != makers().end())
        if (auto page = it->second()) return page;
    platform::warn("no page registered for " + className);
    return std::make_shared<EmptyPage>(className);
}

void Pages::resetForTesting() {
    makers().clear();
}
