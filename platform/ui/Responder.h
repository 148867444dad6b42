// Responder: the base of views and view controllers. Carries touches up the
// responder chain (view -> its controller -> superview ... -> window ->
// application) and tracks the one first responder of the app (the text input
// that owns the keyboard). Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace platform {

struct Touch;
using TouchList = std::vector<std::shared_ptr<Touch>>;

class Responder : public std::enable_shared_from_this<Responder> {
  public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    virtual ~Responder();

    // The next object of the chain: a view's controller (when it is a
    // controller's root view) or its superview; a controller's parent view.
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    // First responder (the keyboard follows it).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<Responder> currentFirstResponder();

    // Touches; the default passes them on to the next responder.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);

    // This object as a T (a cross-cast, so interfaces mixed into a subclass
    // work): table->setDataSource(selfAs<TableViewDataSource>()).
    template <class T>
    std::shared_ptr<T> selfAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::shared_ptr<const T> selfAs() const {
        return std::dynamic_pointer_cast<const T>(shared_from_this());
    }

  protected:
    // Called when this object stops being first responder.
    virtual void didResignFirstResponder() {}
    virtual void didBecomeFirstResponder() {}
};

}  // namespace platform
