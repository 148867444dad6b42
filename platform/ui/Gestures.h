// The concrete gestures: tap (single, double...), long press (began, changed,
// ended, cancelled with its location), pan (translation and velocity) and
// swipe (a quick stroke in a direction). Main thread only.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform {

// Discrete: recognized when the last of numberOfTapsRequired taps lifts
// without moving more than 10 points; fails when the next tap is late (0.35 s).
class TapGesture : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGesture() override;
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    bool isDiscrete() const override { return true; }
    void touchesBegan(const TouchList& t) override;
    void touchesMoved(const TouchList& t) override;
    void touchesEnded(const TouchList& t) override;
    void touchesCancelled(const TouchList& t) override;
    void reset() override;

  private:
    int taps_ = 0;
    Point start_;
    ScheduledCall timeout_;
};

// Continuous: Began after minimumPressDuration without moving more than
// allowableMovement, then Changed on every move, Ended at lift-off.
class LongPressGesture : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGesture() override;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    void touchesBegan(const TouchList& t) override;
    void touchesMoved(const TouchList& t) override;
    void touchesEnded(const TouchList& t) override;
    void touchesCancelled(const TouchList& t) override;
    void reset() override;

  private:
    Point start_;
    ScheduledCall timer_;
};

// Continuous: Began once the finger has moved 10 points, Changed on each
// move, Ended at lift-off.
class PanGesture : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    // Movement since the gesture began, in v's coordinate space (scale only).
    Point translationInView(const View* v) const;
    void setTranslation(Point t, const View* v);
    // Points per second of the last move.
    Point velocityInView(const View* v) const;
    double minimumMovement = 10;
    void touchesBegan(const TouchList& t) override;
    void touchesMoved(const TouchList& t) override;
    void touchesEnded(const TouchList& t) override;
    void touchesCancelled(const TouchList& t) override;
    void reset() override;

  private:
    Point start_;
    Point origin_;  // where translation is measured from
    Point velocity_;
    double lastTime_ = 0;
};

enum SwipeDirection : unsigned {
    SwipeDirectionRight = 1u << 0,
    SwipeDirectionLeft = 1u << 1,
    SwipeDirectionUp = 1u << 2,
    SwipeDirectionDown = 1u << 3,
};

// Discrete: a stroke of at least 50 points, mostly in one of `direction`,
// within 0.5 s.
class SwipeGesture : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    unsigned direction = SwipeDirectionRight;
    bool isDiscrete() const override { return true; }
    void touchesBegan(const TouchList& t) override;
    void touchesMoved(const TouchList& t) override;
    void touchesEnded(const TouchList& t) override;

  private:
    Point start_;
    double startTime_ = 0;
};

}  // namespace platform
