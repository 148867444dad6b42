/*
 * Compares origins as plain text, so letter case and a written port count, then puts the new
 * origin before the untouched rest of the address.
 */
#include "core/net/ServiceAddress.h"

#include "BuildSettings.h"
#include "core/net/RequestManage.h"

std::string ServiceAddress::origin(const std::string& address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos) return {};
    return address.substr(0, address.find('/', scheme + 3));
}

std::string ServiceAddress::follow(const std::string& buildAddress) {
    const std::string from = origin(FL_ENDPOINT_URL);
    const std::string to = origin(RequestManage::endpointURL());
    if (from.empty() || to.empty() || from == to || origin(buildAddress) != from)
        return buildAddress;
    return to + buildAddress.substr(from.size());
}
