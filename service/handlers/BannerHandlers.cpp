// 190710: the banner pictures of the classification home page, from data("banners") (rows of
// "PicUrl" and "LinkUrl"; a "PicUrl" of the form "/pictures/<kind>/<id>.png" becomes the
// stand-in's own picture address).
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply bannerRows(const HttpCall&, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& rows = svc.state().data("banners");
    if (rows.IsArray()) {
        for (const auto& row : rows.GetArray()) {
            Json copy(row, a);
            const std::string pic = textOf(member(row, "PicUrl"));
            const std::string prefix = "/pictures/";
            const auto slash = pic.find('/', prefix.size());
            const auto dot = pic.rfind(".png");
            if (pic.rfind(prefix, 0) == 0 && slash != std::string::npos &&
                dot != std::string::npos && dot > slash) {
                const std::string url =
                    svc.pictureURL(pic.substr(prefix.size(), slash - prefix.size()),
                                   pic.substr(slash + 1, dot - slash - 1));
                copy["PicUrl"].SetString(url.c_str(), rapidjson::SizeType(url.size()), a);
            }
            reply["Data"].PushBack(copy, a);
        }
    }
    return jsonReply(reply);
}

}  // namespace

void registerBannerHandlers(HandlerTable& table) {
    table.addRequest("190710", bannerRows);
}

}  // namespace service
