/*
 * Runs one TCP connection at a time with asio on the run loop's shared io_context and reports to a
 * weakly held delegate. connectToHost() resolves the host if it is a name and connects; after that
 * readData() asks for one read at a time and writeData() queues buffers that are sent in order.
 * Handlers carry a weak pointer and the generation they were started under, and disconnect()
 * raises the generation, so a handler that arrives late returns without touching newer state.
 * Errors met by handlers close the connection first and then reach the delegate.
 */
#include "platform/net/TcpClient.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <optional>

#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include "platform/foundation/RunLoopAsio.h"

namespace platform {

namespace {
// The most one onSocketDidRead() call can carry, 65536 bytes.
constexpr size_t kReadSize = 64 * 1024;
}

struct TcpClient::Impl {
    explicit Impl(std::shared_ptr<asio::io_context> context)
        : keep(std::move(context)), io(*keep), socket(io), resolver(io) {}
    std::shared_ptr<asio::io_context> keep;  // first in, last out
    asio::io_context& io;
    asio::ip::tcp::socket socket;
    asio::ip::tcp::resolver resolver;
    // Shared with the handler of a running read, so the memory outlives a disconnect() that
    // happens meanwhile.
    std::shared_ptr<std::vector<uint8_t>> readBuffer;
};

// Clients have to be owned by a shared_ptr, because the handlers rely on weak_from_this() and
// shared_from_this().
std::shared_ptr<TcpClient> TcpClient::create(std::weak_ptr<TcpClientDelegate> delegate,
                                             RunLoop& loop) {
    return std::shared_ptr<TcpClient>(new TcpClient(std::move(delegate), loop));
}

TcpClient::TcpClient(std::weak_ptr<TcpClientDelegate> delegate, RunLoop& loop)
    : delegate_(std::move(delegate)), impl_(std::make_unique<Impl>(sharedIoContext(loop))) {}

// Tells the delegate nothing. Handlers of the aborted operations may still run later, but their
// weak pointers no longer lock.
TcpClient::~TcpClient() {
    asio::error_code ignored;
    impl_->resolver.cancel();
    impl_->socket.close(ignored);
}

// The returned status covers only the arguments and the state. A failure to resolve or connect
// comes later, through the delegate.
Status TcpClient::connectToHost(const std::string& host, uint16_t port) {
    if (state_ != State::Closed) return Status::Error("the socket is already connected");
    if (host.empty()) return Status::Error("no host given");
    if (port == 0) return Status::Error("no port given");
    host_ = host;
    port_ = port;
    state_ = State::Connecting;
    // The counts start anew here and not in disconnect(), so bytesAcknowledged() still answers for
    // a connection that has ended.
    queued_ = handed_ = acknowledged_ = 0;
    const uint64_t generation = ++generation_;
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(host, ec);
    if (!ec) {
        // A new, unopened socket replaces the earlier one; async_connect() opens it for the
        // address's family, IPv4 or IPv6.
        impl_->socket = asio::ip::tcp::socket(impl_->io);
        std::weak_ptr<TcpClient> weak = weak_from_this();
        impl_->socket.async_connect(
            asio::ip::tcp::endpoint(address, port),
            [weak, generation](const asio::error_code& error) {
                auto self = weak.lock();
                // If this connect runs under generation 1, disconnect() makes it 2 and the next
                // connect 3, so the old handler cannot act on the new connection.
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
            // Tries the resolved endpoints in turn and reports an error only when none of them
            // connects.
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
    // Small writes go out without waiting to be merged. The connection works without the option,
    // so a failure to set it is ignored.
    impl_->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    state_ = State::Connected;
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->onSocketDidConnect(*this, host_, port_);
}

// One call gives at most one onSocketDidRead(); the caller asks again for more. A call while a
// read is running or without a connection does nothing.
void TcpClient::readData() {
    if (state_ != State::Connected || reading_) return;
    startRead();
}

void TcpClient::startRead() {
    reading_ = true;
    if (!impl_->readBuffer) impl_->readBuffer = std::make_shared<std::vector<uint8_t>>(kReadSize);
    // asio needs the memory until the handler has run, so the handler holds its own reference to
    // it.
    auto buffer = impl_->readBuffer;
    std::weak_ptr<TcpClient> weak = weak_from_this();
    const uint64_t generation = generation_;
    impl_->socket.async_read_some(
        asio::buffer(*buffer), [weak, generation, buffer](const asio::error_code& error, size_t n) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            // Cleared before the delegate is called, so that it can ask for the next read from
            // inside its callback.
            self->reading_ = false;
            if (error) {
                // An orderly end of the stream by the peer also takes the error path, with its own
                // text.
                self->closeWithError(Status::Error(error.value(), error == asio::error::eof
                                                                      ? "closed by the peer"
                                                                      : error.message()));
                return;
            }
            // The span points into the buffer that the next read fills again, so the delegate has
            // to use or copy the bytes before calling readData().
            if (auto delegate = self->delegate_.lock()) {
                delegate->onSocketDidRead(*self, std::span<const uint8_t>(buffer->data(), n));
            }
        });
}

// OK means queued, not sent. The tag comes back through onSocketDidWrite() once the system has
// taken the whole buffer.
Status TcpClient::writeData(Bytes bytes, long tag) {
    if (state_ != State::Connected) return Status::Error("the socket is not connected");
    queued_ += bytes.size();
    writes_.push_back({std::make_shared<Bytes>(std::move(bytes)), tag});
    if (!writing_) startWrite();
    return Status::OK();
}

// One write at a time, as much of the front as the system takes: what it took is counted as
// it goes, so the bytes handed to the system are known exactly.
void TcpClient::startWrite() {
    if (writes_.empty()) return;
    writing_ = true;
    PendingWrite& front = writes_.front();
    auto bytes = front.bytes;
    std::weak_ptr<TcpClient> weak = weak_from_this();
    const uint64_t generation = generation_;
    // Skips what was already taken: if 60 of 100 bytes went in the first write, the next one
    // starts at byte 60 and offers 40.
    impl_->socket.async_write_some(
        asio::buffer(*bytes) + front.done,
        [weak, generation, bytes](const asio::error_code& error, size_t n) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            self->writing_ = false;
            self->handed_ += n;
            if (error) {
                self->closeWithError(Status::Error(error.value(), error.message()));
                return;
            }
            PendingWrite& written = self->writes_.front();
            written.done += n;
            if (written.done < written.bytes->size()) {
                self->startWrite();
                return;
            }
            // Copied out because pop_front() destroys the entry that written refers to.
            const long tag = written.tag;
            self->writes_.pop_front();
            if (auto delegate = self->delegate_.lock()) delegate->onSocketDidWrite(*self, tag);
            // The delegate may have disconnected, which changes the generation, or called
            // writeData(), which starts the next write itself. In both cases a second start here
            // would be wrong.
            if (self->generation_ == generation && !self->writing_) self->startWrite();
        });
}

uint64_t TcpClient::bytesAcknowledged() {
    if (state_ == State::Connected) readAcknowledged();
    return acknowledged_;
}

void TcpClient::readAcknowledged() {
#if defined(__linux__)
    // The send queue holds what was handed to the system and not acknowledged, sent or not.
    int unacknowledged = 0;
    // The system can hold bytes whose write handler has not run yet, so its queue may exceed
    // handed_. The subtraction would then wrap around, so the old count is kept.
    if (::ioctl(impl_->socket.native_handle(), SIOCOUTQ, &unacknowledged) != 0 ||
        unacknowledged < 0 || uint64_t(unacknowledged) > handed_)
        return;
    // With 1000 bytes handed over and 300 still in the queue, 700 are acknowledged. The maximum
    // keeps the count from falling when the queue already includes bytes not yet added to handed_.
    acknowledged_ = std::max(acknowledged_, handed_ - uint64_t(unacknowledged));
#else
    // No way to ask: what the system took counts as acknowledged.
    acknowledged_ = handed_;
#endif
}

// Does not call the delegate, and writes still queued are dropped without their tags being
// reported.
void TcpClient::disconnect() {
    if (state_ == State::Closed) return;
    // What the peer acknowledged before the end (a reset leaves the system's count as it was).
    if (state_ == State::Connected) readAcknowledged();
    ++generation_;
    state_ = State::Closed;
    // Both flags are reset here because the outdated handlers return before they would clear them,
    // and a later connection could then neither read nor write.
    reading_ = false;
    writing_ = false;
    writes_.clear();
    asio::error_code ignored;
    impl_->resolver.cancel();
    impl_->socket.close(ignored);
    impl_->readBuffer.reset();  // an aborted read still holds the old one
}

// The client is already closed when the delegate hears of it, so onSocketDidDisconnect() can start
// a new connection. The local reference keeps the object alive through both calls even if the
// delegate lets go of it.
void TcpClient::closeWithError(const Status& error) {
    auto keep = shared_from_this();
    disconnect();
    if (auto delegate = delegate_.lock()) {
        delegate->onSocketWillDisconnect(*this, error);
        delegate->onSocketDidDisconnect(*this);
    }
}

}  // namespace platform
