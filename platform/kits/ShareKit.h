// ShareKit: the stand-in of the social-sharing kit. Registration of the app key and of the
// microblog and messaging-app connectors is recorded (keys are never logged); each share
// request is recorded with its text, title and address, and on the desktop the text (and the
// address) is copied to the clipboard. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Receives what the microblog app sends back to the application.
class WeiboDelegate {
  public:
    virtual ~WeiboDelegate() = default;
    // The microblog app asks the application for something.
    virtual void didReceiveWeiboRequest() {}
    // The outcome of a share: status 0 is success.
    virtual void didReceiveWeiboResponse(int statusCode) = 0;
};

class ShareKit {
  public:
    struct Request {
        std::string platform;  // "weibo", "wechat", "wechat-timeline", "qq", "sms", ...
        std::string title;
        std::string text;
        std::string url;
    };

    static void registerApp(const std::string& appKey);
    static void connectSinaWeibo(const std::string& appKey, const std::string& appSecret,
                                 const std::string& redirectUri);
    static void connectWeChat(const std::string& appId);
    // The connectors registered so far ("weibo", "wechat").
    static std::vector<std::string> connectors();
    static bool registered();

    // Records the request and copies "text url" to the clipboard when a window is open.
    static void share(const Request& request);
    static const std::vector<Request>& shared();
    // The receiver of the microblog app's requests and responses (not owned).
    static void setWeiboDelegate(std::weak_ptr<WeiboDelegate> delegate);
    // Tests: the microblog app sends a request, or the outcome of a share.
    static void deliverWeiboRequest();
    static void deliverWeiboResponse(int statusCode);

    static void resetForTesting();
};

}  // namespace platform
