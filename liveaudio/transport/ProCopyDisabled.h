// Common base of nearly every class of the live-audio framework: a virtual
// destructor and no copying. Carries no data. Any thread.
#pragma once

class CProCopyDisabled {
  public:
    CProCopyDisabled() = default;
    virtual ~CProCopyDisabled() = default;
    CProCopyDisabled(const CProCopyDisabled&) = delete;
    CProCopyDisabled& operator=(const CProCopyDisabled&) = delete;
};
