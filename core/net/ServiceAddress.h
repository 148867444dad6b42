// ServiceAddress: addresses that the build names on the service's own host (the payment
// notify address, for one) follow the request endpoint when it has been moved: an address
// whose scheme, host and port are the build's endpoint's gets those of the endpoint in use
// (the local stand-in on another port, a test's stand-in on a free one). Any other address is
// returned as it is. Main thread (it reads the request manager's endpoint).
#pragma once

#include <string>

class ServiceAddress {
  public:
    static std::string follow(const std::string& buildAddress);
    // "scheme://host:port" of an address ("" when it has no "://").
    static std::string origin(const std::string& address);
};
