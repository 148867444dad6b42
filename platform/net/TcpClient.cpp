#include "platform/net/TcpClient.h"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <optional>

#include "platform/foundation/RunLoopAsio.h"

namespace platform {

namespace {
constexpr size_t kReadSize = 64 * 1024;
}

struct TcpClient::Impl {
    explicit Impl(std::shared_ptr<asio::io_context> context)
        : keep(std::move(context)), io(*keep), socket(io), resolver(io) {}
    std::shared_ptr<asio::io_context> keep;  // first in, last out
    asio::io_context& io;
    asio::ip::tcp::socket socket;
    asio::ip::tcp::resolver resolver;
    std::shared_ptr<std::vector<uint8_t>> readBuffer;
};

std::shared_ptr<TcpClient> TcpClient::create(std::weak_ptr<TcpClientDelegate> delegate,
                                             RunLoop& loop) {
    return std::shared_ptr<TcpClient>(new TcpClient(std::move(delegate), loop));
}

TcpClient::TcpClient(std::weak_ptr<TcpClientDelegate> delegate, RunLoop& loop)
    : delegate_(std::move(delegate)), impl_(std::make_unique<Impl>(sharedIoContext(loop))) {}

TcpClient::~TcpClient() {
    asio::error_code ignored;
    impl_->resolver.cancel();
    impl_->socket.close(ignored);
}

Status TcpClient::connectToHost(const std::string& host, uint16_t port) {
    if (state_ != State::Closed) return Status::Error("the socket is already connected");
    if (host.empty()) return Status::Error("no host given");
    if (port == 0) return Status::Error("no port given");
    host_ = host;
    port_ = port;
    state_ = State::Connecting;
    const uint64_t generation = ++generation_;
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(host, ec);
    if (!ec) {
        impl_->socket = asio::ip::tcp::socket(impl_->io);
        std::weak_ptr<TcpClient> weak = weak_from_this();
        impl_->socket.async_connect(
            asio::ip::tcp::endpoint(address, port),
            [weak, generation](const asio::error_code& error) {
                auto self = weak.lock();
                if (!self || self->generation_ != generation) return;
                if (error) {
                    self->closeWithError(Status::Error(error.value(), error.message()));
                    return;
                }
                self->didConnect();
            });
        return Status::OK();
    }
    std::weak_ptr<TcpClient> weak = weak_from_this();
    impl_->resolver.async_resolve(
        host, std::to_string(port),
        [weak, generation](const asio::error_code& error,
                           asio::ip::tcp::resolver::results_type results) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            if (error) {
                self->closeWithError(Status::Error(error.value(), error.message()));
                return;
            }
            self->impl_->socket = asio::ip::tcp::socket(self->impl_->io);
            asio::async_connect(self->impl_->socket, results,
                                [weak, generation](const asio::error_code& connectError,
                                                   const asio::ip::tcp::endpoint&) {
                                    auto me = weak.lock();
                                    if (!me || me->generation_ != generation) return;
                                    if (connectError) {
                                        me->closeWithError(Status::Error(connectError.value(),
                                                                         connectError.message()));
                                        return;
                                    }
                                    me->didConnect();
                                });
        });
    return Status::OK();
}

void TcpClient::didConnect() {
    asio::error_code ignored;
    impl_->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    state_ = State::Connected;
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->onSocketDidConnect(*this, host_, port_);
}

void TcpClient::readData() {
    if (state_ != State::Connected || reading_) return;
    startRead();
}

void TcpClient::startRead() {
    reading_ = true;
    if (!impl_->readBuffer) impl_->readBuffer = std::make_shared<std::vector<uint8_t>>(kReadSize);
    auto buffer = impl_->readBuffer;
    std::weak_ptr<TcpClient> weak = weak_from_this();
    const uint64_t generation = generation_;
    impl_->socket.async_read_some(
        asio::buffer(*buffer), [weak, generation, buffer](const asio::error_code& error, size_t n) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            self->reading_ = false;
            if (error) {
                self->closeWithError(Status::Error(error.value(), error == asio::error::eof
                                                                      ? "closed by the peer"
                                                                      : error.message()));
                return;
            }
            if (auto delegate = self->delegate_.lock()) {
                delegate->onSocketDidRead(*self, std::span<const uint8_t>(buffer->data(), n));
            }
        });
}

Status TcpClient::writeData(Bytes bytes, long tag) {
    if (state_ != State::Connected) return Status::Error("the socket is not connected");
    writes_.push_back({std::make_shared<Bytes>(std::move(bytes)), tag});
    if (!writing_) startWrite();
    return Status::OK();
}

void TcpClient::startWrite() {
    if (writes_.empty()) return;
    writing_ = true;
    PendingWrite front = writes_.front();
    std::weak_ptr<TcpClient> weak = weak_from_this();
    const uint64_t generation = generation_;
    asio::async_write(impl_->socket, asio::buffer(*front.bytes),
                      [weak, generation, front](const asio::error_code& error, size_t) {
                          auto self = weak.lock();
                          if (!self || self->generation_ != generation) return;
                          self->writing_ = false;
                          if (error) {
                              self->closeWithError(Status::Error(error.value(), error.message()));
                              return;
                          }
                          self->writes_.pop_front();
                          if (auto delegate = self->delegate_.lock()) {
                              delegate->onSocketDidWrite(*self, front.tag);
                          }
                          if (self->generation_ == generation && !self->writing_)
                              self->startWrite();
                      });
}

void TcpClient::disconnect() {
    if (state_ == State::Closed) return;
    ++generation_;
    state_ = State::Closed;
    reading_ = false;
    writing_ = false;
    writes_.clear();
    asio::error_code ignored;
    impl_->resolver.cancel();
    impl_->socket.close(ignored);
    impl_->readBuffer.reset();  // an aborted read still holds the old one
}

void TcpClient::closeWithError(const Status& error) {
    auto keep = shared_from_this();
    disconnect();
    if (auto delegate = delegate_.lock()) {
        delegate->onSocketWillDisconnect(*this, error);
        delegate->onSocketDidDisconnect(*this);
    }
}

}  // namespace platform
