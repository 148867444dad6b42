// RequstDatas: a one-shot GET request whose body is handed to a callback on the main loop
// (none when the request failed). Nothing in the app creates one yet. Main thread; the
// exchange runs on the HTTP client's thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

class RequstDatas : public std::enable_shared_from_this<RequstDatas> {
  public:
    using ReceiveData = std::function<void(const std::optional<std::string>& body)>;

    void requestDataWithUrl(const std::string& url);

    ReceiveData receiveData;
};
