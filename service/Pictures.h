// The pictures the stand-in serves at "/pictures/<kind>/<id>.png": room covers ("cover"),
// head pictures of analysts and users ("avatar"), banners ("banner"), props ("prop"), the
// analysts' organisations ("org") and the finance calendar's flags ("flag", by country code:
// the app's picture "flag-<code>"). Each is drawn with Cairo and Pango (platform/render) on its
// first request and kept: a colour from a hash of the id, a shape per kind, and the id, or for a
// head picture the first character of the person's nickname, for an organisation its name. The data
// files name them by path ("/pictures/cover/30001.png"); Service::start() turns those paths into
// whole addresses on its HTTP port. Any thread.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "service/JsonUtil.h"

namespace service {

class State;

class Pictures {
  public:
    // PNG bytes, or nothing for an unknown kind or an id that is not letters, digits, "-"
    // and "_". `label` is the text drawn (the id when empty).
    [[nodiscard]] std::optional<std::string> png(const std::string& kind, const std::string& id,
                                                 const std::string& label = {});
    // Serves `bytes` (an uploaded picture, any decodable format) as the picture of that kind
    // and id from now on, before any drawn one.
    void store(const std::string& kind, const std::string& id, std::string bytes);

  private:
    std::mutex mu_;
    std::map<std::string, std::string> made_;  // "<kind>/<id>" -> PNG
};

// "/pictures/<kind>/<id>.png".
[[nodiscard]] std::string picturePath(const std::string& kind, const std::string& id);
// Puts `base` ("http://127.0.0.1:8080") before every text value in `value`, at any depth,
// that starts with "/pictures/".
void resolvePictureAddresses(Json& value, const std::string& base, JsonAlloc& alloc);
// The text a head picture shows: the first character of the nickname of the analyst or user
// with that id (analysts, users, then the rooms' analysts); empty when there is none. Lock
// state.mutex() around it.
[[nodiscard]] std::string avatarLabel(State& state, const std::string& id);
// The text a prop's picture shows: the first character of the prop's name in the shop. Lock
// state.mutex() around it.
[[nodiscard]] std::string propLabel(State& state, const std::string& id);
// The text an organisation's picture shows: its name in the room rows. Lock state.mutex()
// around it.
[[nodiscard]] std::string orgLabel(State& state, const std::string& id);

}  // namespace service
