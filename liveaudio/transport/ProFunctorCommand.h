// Queued commands for CProFunctorCommandTask: an object, one of its member
// operations and a fixed array of argument words. Created by the queuing code,
// owned by the task once queued, ended with Destroy.
#pragma once

#include <array>
#include <cstdint>

#include "liveaudio/transport/ProCopyDisabled.h"

class IProFunctorCommand {
  public:
    virtual void Destroy() = 0;
    virtual void Execute() = 0;
    virtual void SetUserData(intptr_t userData) = 0;
    virtual intptr_t GetUserData() const = 0;

  protected:
    virtual ~IProFunctorCommand() = default;
};

// ACTION is void (OBJECT::*)(long* args); args is null when ARGC is 0.
template <typename OBJECT, typename ACTION, unsigned long ARGC>
class CProFunctorCommand_cpp : public IProFunctorCommand, public CProCopyDisabled {
  public:
    // args holds ARGC words (may be null, then all words are 0).
    static CProFunctorCommand_cpp* CreateInstance(OBJECT& target, ACTION action,
                                                  const long* args = nullptr) {
        return new CProFunctorCommand_cpp(target, action, args);
    }

    void Destroy() override { delete this; }

    void Execute() override {
        if constexpr (ARGC == 0) {
            (m_target->*m_action)(nullptr);
        } else {
            (m_target->*m_action)(m_args.data());
        }
    }

    void SetUserData(intptr_t userData) override { m_userData = userData; }
    intptr_t GetUserData() const override { return m_userData; }

  private:
    CProFunctorCommand_cpp(OBJECT& target, ACTION action, const long* args)
        : m_target(&target), m_action(action) {
        for (unsigned long i = 0; i < ARGC; ++i) {
            m_args[i] = args != nullptr ? args[i] : 0;
        }
    }
    ~CProFunctorCommand_cpp() override = default;

    intptr_t m_userData = 0;
    OBJECT* m_target;
    ACTION m_action;
    std::array<long, ARGC> m_args{};
};
