// DatePicker: picks a date, a time or both (a time in seconds since 1970,
// within optional limits). Tapping the upper half of a column steps it back,
// the lower half forward; each change by the user sends
// ControlEventValueChanged. Main thread only.
#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace platform {

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

class DatePicker : public Control {
  public:
    DatePicker();
    explicit DatePicker(const Rect& frame);

    DatePickerMode datePickerMode = DatePickerMode::DateAndTime;
    double date() const { return date_; }
    void setDate(double unixTime, bool animated = false);
    std::optional<double> minimumDate;
    std::optional<double> maximumDate;
    int minuteInterval = 1;

    // The columns shown (year/month/day, hour/minute) and one step of a column.
    int numberOfColumns() const;
    void stepColumn(int column, int delta);

    void touchesEnded(const TouchList& touches) override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    std::string displayText() const override;
    const char* className() const override { return "DatePicker"; }

  private:
    double clampDate(double d) const;
    double date_ = 0;
};

}  // namespace platform
