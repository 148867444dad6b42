// PersonScreen: what an opener hands the analyst page before pushing it: the person
// dictionary (kept as the same shared object) and, optionally, the owner id. The analyst
// page implements it; pages of other subsystems make it through Pages
// ("PersonDeatilViewController"). Main thread.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

class PersonScreen {
  public:
    virtual ~PersonScreen() = default;
    virtual void setPersonDict(const platform::Dict& personDict) = 0;
    virtual void setOwnerId(const std::string& ownerId) = 0;
};
