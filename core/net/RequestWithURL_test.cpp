// RequestManage's requests to any address, against an HTTP peer on 127.0.0.1; the service
// addresses that follow its endpoint.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "BuildSettings.h"
#include "core/net/RequestManage.h"
#include "core/net/ServiceAddress.h"
#include "platform/foundation/TestLoop.h"

namespace {

// Records the last request and answers "/obj" with a JSON object, "/arr" with an array.
class EchoPeer {
  public:
    // One request as the peer saw it. Query parameters, form fields and multipart parts without a
    // file name share `fields`, so GET and POST tests check values the same way.
    struct Seen {
        std::string method, target, contentType;
        std::map<std::string, std::string> fields;
        std::map<std::string, std::string> files;
    };
    EchoPeer() {
        // Runs on a thread of the server, so the record is built in a local and the lock is held
        // only for the final assignment.
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Seen s;
            s.method = req.method;
            s.target = req.target;
            s.contentType = req.get_header_value("Content-Type");
            for (const auto& [k, v] : req.params) s.fields[k] = v;
            // A multipart part without a file name is a plain field; one with a name is an
            // attached file and is kept apart.
            for (const auto& [k, f] : req.files) {
                if (f.filename.empty()) {
                    s.fields[k] = f.content;
                } else {
                    s.files[k] = f.content;
                }
            }
            {
                std::lock_guard<std::mutex> lock(mu_);
                seen_ = s;
            }
            res.set_content(req.path == "/arr" ? "[1,2]" : "{\"Code\":0}", "application/json");
        };
        server_.Get(R"(/\w+)", handler);
        server_.Post(R"(/\w+)", handler);
        server_.Put(R"(/\w+)", handler);
        // Bound before the thread starts, so that port_ is set before url() reads it. The wait for
        // is_running() below keeps requests and the destructor's stop() from coming before the
        // server listens.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~EchoPeer() {
        // Makes listen_after_bind() return; without it the join would wait for ever.
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    Seen seen() {
        std::lock_guard<std::mutex> lock(mu_);
        return seen_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mu_;
    Seen seen_;
};

class RequestWithURLTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    EchoPeer peer;
    int finished = 0;
    int failed = 0;

    // Runs before the fixture's members are destroyed, so the exchanges are dropped while the loop
    // and the peer still exist.
    void TearDown() override { RequestManage::resetForTesting(); }
    void run(const std::string& url, const platform::Dict& params, const std::string& method) {
        RequestManage::requestWithURL(
            url, params, method,
            [this](const platform::Value& reply) {
                EXPECT_TRUE(reply.isDict());
                ++finished;
            },
            [this](const platform::Status&) { ++failed; });
        ASSERT_TRUE(
            testLoop.loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
        // The count only tells that the replies have arrived. This lets whatever is still queued
        // on the loop run before a test reads `finished` and `failed`.
        testLoop.runUntilIdle();
    }
};

TEST_F(RequestWithURLTest, GetAddsEscapedParametersBehindTheAddress) {
    run(peer.url("/obj?x=0"), platform::Dictionary::make({{"a", "1"}, {"b", "x&y=z"}}), "get");
    const auto s = peer.seen();
    EXPECT_EQ(s.method, "GET");
    // The address has a query already, so "a" follows with "&". Only these 12 characters are
    // compared as text; "b" is checked after decoding, whatever its escapes look like.
    EXPECT_EQ(s.target.substr(0, 12), "/obj?x=0&a=1");
    EXPECT_EQ(s.fields.size(), 3u);  // the "&" and "=" of the value added nothing
    EXPECT_EQ(s.fields.at("b"), "x&y=z");
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
}

TEST_F(RequestWithURLTest, PostSendsFieldsAndDataParts) {
    // The number 3 travels as the text "3", and the method goes out as "POST" although given in
    // mixed case.
    run(peer.url("/obj"), platform::Dictionary::make({{"name", "张"}, {"n", 3}}), "Post");
    auto s = peer.seen();
    EXPECT_EQ(s.method, "POST");
    EXPECT_EQ(s.fields.at("name"), "张");
    EXPECT_EQ(s.fields.at("n"), "3");

    auto withData = platform::Dictionary::make({{"name", "a"}});
    withData->setObject(platform::Value(platform::Bytes{0, 1, 2, 0xFF}), "pic");
    run(peer.url("/obj"), withData, "POST");
    s = peer.seen();
    EXPECT_EQ(s.contentType.rfind("multipart/form-data", 0), 0u);
    EXPECT_EQ(s.fields.at("name"), "a");
    // The length is given because the first byte is zero: built from the literal alone, the string
    // would be empty.
    EXPECT_EQ(s.files.at("pic"), std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(finished, 2);
}

TEST_F(RequestWithURLTest, OnlyAJsonObjectReachesTheFinishBlock) {
    // An array is valid JSON and no transport error, so neither counter moves. The null parameters
    // are accepted as none.
    run(peer.url("/arr"), nullptr, "GET");
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(failed, 0);
    // Nothing is expected to listen on port 1, so the connection fails and only the failed block
    // runs.
    run("http://127.0.0.1:1/obj", nullptr, "GET");
    EXPECT_EQ(failed, 1);
}

}  // namespace

namespace {

// Addresses on the build's service host follow a moved endpoint; others stay.
TEST(ServiceAddress, FollowsAMovedEndpointOnly) {
    // Built from the setting itself, so the test holds whatever endpoint the build names.
    const std::string notify = ServiceAddress::origin(FL_ENDPOINT_URL) + "/alipay/notify";
    // The endpoint is shared by the whole process; it is put back at the end for the tests that
    // follow.
    const std::string saved = RequestManage::endpointURL();
    EXPECT_EQ(ServiceAddress::follow(notify), notify);  // the build's endpoint
    RequestManage::setEndpointURL("http://127.0.0.1:4711/req.aspx");
    // Only the origin changes: the new endpoint's own path "/req.aspx" is not carried over.
    EXPECT_EQ(ServiceAddress::follow(notify), "http://127.0.0.1:4711/alipay/notify");
    EXPECT_EQ(ServiceAddress::follow("http://m.alipay.com/x"), "http://m.alipay.com/x");
    EXPECT_EQ(ServiceAddress::follow("not an address"), "not an address");
    EXPECT_EQ(ServiceAddress::origin("https://h:1/a/b"), "https://h:1");
    RequestManage::setEndpointURL(saved);
}

}  // namespace
