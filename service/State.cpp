/*
 * Keeps every dataset as a member of one JSON object, filled from a folder's .json files and
 * handed out by reference. Loading, lookup and guest ids lock the same recursive mutex, so
 * nextGuestId() can call data() while holding it, as can a caller that has locked it already.
 */
#include "service/State.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace service {

State::State() {
    root_.SetObject();
}

Status State::load(const std::string& dir) {
    std::lock_guard lock(mutex_);
    root_.SetObject();
    nextGuest_ = 0;
    roomChat_.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const auto& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".json") continue;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        JsonDoc doc(&root_.GetAllocator());
        if (!in || !parseJson(content.str(), doc)) {
            return Status::failure("cannot read " + path.string() + ": not JSON");
        }
        const std::string name = path.stem().string();
        Json value;
        value.CopyFrom(doc, root_.GetAllocator());
        root_.AddMember(text(name, root_.GetAllocator()), value, root_.GetAllocator());
    }
    return {};
}

Json& State::data(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = root_.FindMember(name.c_str());
    if (it != root_.MemberEnd()) return it->value;
    root_.AddMember(text(name, root_.GetAllocator()), Json(), root_.GetAllocator());
    return root_[name.c_str()];
}

long long State::nextGuestId() {
    std::lock_guard lock(mutex_);
    // Zero means not yet seeded. The seed is read at the first call, so a later change to the
    // counters takes effect only after load() resets this. A seed of 500 gives 500, 501; 0 or less
    // gives 900001.
    if (nextGuest_ == 0) {
        const long long first = intOf(member(data("counters"), "firstGuestId"));
        nextGuest_ = first > 0 ? first : 900001;
    }
    return nextGuest_++;
}

}  // namespace service
