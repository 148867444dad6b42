// The operations of the main link that nothing in the program calls: storing a
// group message, the gateway search and the accept stub.
#include <asio/ip/udp.hpp>
#include <cstring>

#include "core/net/CommonObject.h"
#include "core/net/LinkBodies.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoopAsio.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The request's "MX: 3" lets a device delay its answer by up to 3 s, so 5 s leaves about 2 s for
// the slowest answers to arrive.
constexpr auto kSearchTime = std::chrono::seconds(5);

// The empty line at the end closes the request. The HOST line stays the multicast address even
// when the overload sends elsewhere.
constexpr const char* kSearchRequest =
    "M-SEARCH * HTTP/1.1\r\n"
    "HOST: 239.255.255.250:1900\r\n"
    "MAN: \"ssdp:discover\"\r\n"
    "MX: 3\r\n"
    "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n\r\n";

// The JSON text of a chat-message body (two short strings, then a long string).
platform::Value messageJson(std::span<const uint8_t> body) {
    if (!Utils::fits(body, 0, 2)) return {};
    // The cast to uint16_t keeps a length above 32767 from turning negative and then into a huge
    // size_t. With len1 = 3 and len2 = 5, the second length is read at offset 5 and the long
    // string at 12.
    const size_t len1 = uint16_t(Utils::byteToShort(body, 0));
    if (!Utils::fits(body, 2 + len1, 2)) return {};
    const size_t len2 = uint16_t(Utils::byteToShort(body, 2 + len1));
    auto bytes = Utils::byteToLongString(body, 4 + len1 + len2);
    if (!bytes || bytes->empty()) return {};
    // Raw line breaks inside the texts would stop the parser; only "AddTime" is read here.
    std::string text = platform::toString(*bytes);
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    auto parsed = platform::Json::parse(text);
    return parsed.isOk() ? parsed.value() : platform::Value();
}

}  // namespace

// The context is declared before the socket because the socket is built from it, and so it is also
// released after it. The buffer and sender endpoint live here because a pending receive writes
// into them.
struct CommonObject::Search {
    explicit Search(std::shared_ptr<asio::io_context> context)
        : keep(std::move(context)), socket(*keep) {}
    std::shared_ptr<asio::io_context> keep;  // the socket may outlive the loop
    asio::ip::udp::socket socket;
    asio::ip::udp::endpoint from;
    char buffer[2048];
    std::shared_ptr<platform::Timer> timer;
};

// Reads the body twice: chatMessage() makes the record, then messageJson() fetches "AddTime" as
// sent to replace the record's time. A body that gives no record is dropped.
void CommonObject::saveGroupMessageData(const platform::Bytes& body) {
    std::optional<PrivateData> row = LinkBodies::chatMessage(body, false);
    if (!row) return;
    const platform::Value addTime = messageJson(body)["AddTime"];
    row->createTime = addTime.isString() ? addTime.string() : addTime.description();
    row->type = 8;
    const platform::Value owner =
        platform::UserDefaults::standardUserDefaults().objectForKey("UserId");
    // The stored id may be a string or a number; a missing or empty one leaves selfId unset.
    std::optional<std::string> selfId;
    if (owner.isString() && !owner.string().empty()) selfId = owner.string();
    if (owner.isNumber()) selfId = owner.description();
    if (!wines_model::shareObject()->insertOnePrivateMessage(*row, selfId)) {
        platform::log("main link: a group message could not be stored now");
    }
}

void CommonObject::discoverDevices() {
    discoverDevices("239.255.255.250", 1900);
}

void CommonObject::discoverDevices(const std::string& host, uint16_t port) {
    // Ending the previous search first cancels its timer, which would otherwise cut the new search
    // short. The count is cleared afterwards, because completeSearch() logs the old one.
    completeSearch();
    searchAnswers_ = 0;
    auto search = std::make_shared<Search>(platform::sharedIoContext(platform::RunLoop::main()));
    search_ = search;
    std::weak_ptr<CommonObject> weakSelf = weak_from_this();
    // Started before the socket is opened, so a search whose send fails also ends through
    // completeSearch(); until then isSearching() stays true.
    search->timer = platform::Timer::scheduledTimer(kSearchTime, false, [weakSelf] {
        if (auto self = weakSelf.lock()) self->completeSearch();
    });

    asio::error_code error;
    const auto address = asio::ip::make_address(host, error);
    if (!error)
        search->socket.open(address.is_v6() ? asio::ip::udp::v6() : asio::ip::udp::v4(), error);
    if (!error) {
        search->socket.send_to(asio::buffer(kSearchRequest, std::strlen(kSearchRequest)),
                               asio::ip::udp::endpoint(address, port), 0, error);
    }
    if (error) {
        platform::logf("gateway search: %s", error.message().c_str());
        return;
    }
    listenForAnswers(search);
}

// Answers are logged until completeSearch() closes the socket.
void CommonObject::listenForAnswers(const std::shared_ptr<Search>& search) {
    std::weak_ptr<CommonObject> weakSelf = weak_from_this();
    std::weak_ptr<Search> weakSearch = search;
    search->socket.async_receive_from(
        asio::buffer(search->buffer), search->from,
        [weakSelf, weakSearch](const asio::error_code& e, size_t n) {
            auto self = weakSelf.lock();
            auto s = weakSearch.lock();
            // Closing the socket completes the pending receive with an error, which ends the
            // chain. Comparing with search_ keeps a late answer to a replaced search out of the
            // new count.
            if (e || !self || !s || self->search_ != s) return;
            ++self->searchAnswers_;
            const std::string text(s->buffer, n);
            const std::string firstLine = text.substr(0, text.find("\r\n"));
            platform::logf("gateway search: %s answered \"%s\"",
                           s->from.address().to_string().c_str(), firstLine.c_str());
            // Each receive takes one datagram, so the next is requested here, after the text and
            // sender have been used, since it overwrites both.
            self->listenForAnswers(s);
        });
}

void CommonObject::completeSearch() {
    if (!search_) return;
    std::shared_ptr<Search> search;
    // Emptying search_ before the close makes isSearching() false at once, while the local pointer
    // keeps the socket alive until the function returns.
    search.swap(search_);
    if (search->timer) search->timer->invalidate();
    asio::error_code ignored;
    search->socket.close(ignored);
    platform::logf("gateway search complete: %d answers", searchAnswers_);
}

bool CommonObject::isSearching() const {
    return search_ != nullptr;
}

bool CommonObject::acceptOnPort(uint16_t, platform::Status*) {
    return true;
}
