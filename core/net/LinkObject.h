// LinkObject: what the three link objects (CommonObject, TcpObject, VoiceObject) share: the
// process-wide instance made on first use, the Link it owns (made with T::linkRules() on first
// use), writing a finished packet on it, and the outer length of the older reassembly
// (returnBodyToData), which nothing in the program calls. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/net/Link.h"
#include "core/net/OuterLength.h"
#include "platform/foundation/Value.h"

template <class T>
class LinkObject : public Link::Owner, public std::enable_shared_from_this<T> {
  public:
    static std::shared_ptr<T> sharedInstance() {
        auto& slot = instanceSlot();
        if (!slot) slot = std::make_shared<T>();
        return slot;
    }
    // Tests: closes the link and forgets the instance (call before the run loop goes).
    static void resetForTesting() {
        auto& slot = instanceSlot();
        if (slot && slot->link_) slot->link_->shutdown();
        slot.reset();
    }
    // True from a successfully started connect until the link is reported closed.
    static bool connected() {
        auto& slot = instanceSlot();
        return slot && slot->link_ && slot->link_->connected();
    }

    const std::shared_ptr<Link>& link() {
        if (!link_) link_ = std::make_shared<Link>(T::linkRules(), ownerOf(this->weak_from_this()));
        return link_;
    }

    // Writes a finished packet on the link (Link::write).
    void postData(const platform::Bytes& data) { link()->write(data); }

    // The outer length of a command-254 packet at the start of the bytes, kept in
    // bodyCurrentLength; the length kept before when they do not start with one.
    int32_t returnBodyToData(std::span<const uint8_t> data) {
        if (auto length = LinkBodies::outerLengthOf254(data)) bodyCurrentLength = *length;
        return bodyCurrentLength;
    }
    // The older reassembly's bytes and length; the links keep their bytes in the Link.
    platform::Bytes bodyLengthData;
    int32_t bodyCurrentLength = 0;

  protected:
    static std::shared_ptr<T>& instanceSlot() {
        static std::shared_ptr<T> instance;
        return instance;
    }

  private:
    static std::weak_ptr<Link::Owner> ownerOf(std::weak_ptr<T> self) { return self; }

    std::shared_ptr<Link> link_;
};
