// LoginPage: what an opener of the login page may set on it. A page that wants to hear when
// the login page has gone (the live room, to enter its room again as the new user) is its
// delegate; the login page calls intoPlayNow after its dismissal has finished, whether or not
// a user logged in. The page is made through Pages ("LoginViewViewController") and the
// account subsystem implements it. The delegate is not owned. Main thread.
#pragma once

#include <memory>

class LoginPageDelegate {
  public:
    virtual ~LoginPageDelegate() = default;
    virtual void intoPlayNow() = 0;
};

class LoginPage {
  public:
    virtual ~LoginPage() = default;
    virtual void setDelegete(std::weak_ptr<LoginPageDelegate> delegete) = 0;
    virtual std::shared_ptr<LoginPageDelegate> delegete() const = 0;
};
