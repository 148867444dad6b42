/*
 * Keeps one time value and changes it by a field at a time: a lifted touch is mapped to a column
 * and a direction, stepColumn() does the calendar arithmetic, and the result is clamped to the
 * limits. Drawing shows the value as one centred line of text, so the columns exist only as equal
 * touch areas. Setting or stepping the date from code sends no event; only a touch does.
 */
#include "platform/ui/DatePicker.h"

#include "platform/foundation/Dates.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace platform {

DatePicker::DatePicker() : DatePicker(Rect{0, 0, 320, 216}) {}
DatePicker::DatePicker(const Rect& frame) : Control(frame) {
    date_ = RunLoop::main().clock().unixTime();
    setBackgroundColor(Color::white());
}

// A missing limit is not applied. The maximum is checked last, so it wins if the two limits cross.
// Assigning a limit does not move the current date; the next set or step does.
double DatePicker::clampDate(double d) const {
    if (minimumDate && d < *minimumDate) d = *minimumDate;
    if (maximumDate && d > *maximumDate) d = *maximumDate;
    return d;
}

void DatePicker::setDate(double unixTime, bool) {
    date_ = clampDate(unixTime);
    setNeedsDisplay();
}

int DatePicker::numberOfColumns() const {
    switch (datePickerMode) {
        case DatePickerMode::Date:
            return 3;
        case DatePickerMode::Time:
        case DatePickerMode::CountDownTimer:
            return 2;
        case DatePickerMode::DateAndTime:
            return 5;
    }
    return 0;
}

// Time modes have no date columns, so their column 0 is shifted to kind 3, the hour, and column 1
// to the minute.
void DatePicker::stepColumn(int column, int delta) {
    DateComponents c = Dates::components(date_);
    // Columns from the left: date modes start with year, month, day.
    int kind =
        datePickerMode == DatePickerMode::Date || datePickerMode == DatePickerMode::DateAndTime
            ? column
            : column + 3;
    switch (kind) {
        case 0:
            c.year += delta;
            break;
        case 1:
            c.month += delta;
            break;
        case 2:
            c.day += delta;
            break;
        case 3:
            c.hour += delta;
            break;
        default:
            // An interval below 1 counts as 1. With 15, a step forward from 10:50 gives minute 65,
            // which rolls over to 11:05.
            c.minute += delta * std::max(1, minuteInterval);
            break;
    }
    // Out-of-range fields roll over through the date arithmetic.
    date_ = clampDate(Dates::fromComponents(c));
    setNeedsDisplay();
}

void DatePicker::touchesEnded(const TouchList& touches) {
    // Read before the base class handles the lift, so the check below sees the state the touch had
    // until then.
    bool tracking = isTracking();
    Control::touchesEnded(touches);
    if (!tracking || touches.empty() || !isEnabled()) return;
    Point p = touches[0]->locationInView(this);
    if (!bounds().contains(p)) return;
    int cols = numberOfColumns();
    // With 320 points and five columns each is 64 wide, so x = 200 gives column 3, the hour. The
    // clamp keeps the index valid at the edges.
    int col = std::clamp(int(p.x / (bounds().width() / cols)), 0, cols - 1);
    double before = date_;
    stepColumn(col, p.y < bounds().height() / 2 ? -1 : 1);
    // A step that a limit undoes leaves the date as it was and sends nothing.
    if (date_ != before) sendActions(ControlEventValueChanged);
}

std::string DatePicker::displayText() const {
    switch (datePickerMode) {
        case DatePickerMode::Date:
            return Dates::format(date_, "yyyy-MM-dd");
        case DatePickerMode::Time:
        case DatePickerMode::CountDownTimer:
            return Dates::format(date_, "HH:mm");
        case DatePickerMode::DateAndTime:
            return Dates::format(date_, "yyyy-MM-dd HH:mm");
    }
    return {};
}

void DatePicker::draw(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    double mid = b.height() / 2;
    // Two thin lines, 17 points above and below the middle, frame the text.
    g.fillRect({0, mid - 17, b.width(), 0.5}, Color::white(0.8));
    g.fillRect({0, mid + 17, b.width(), 0.5}, Color::white(0.8));
    Font f = Font::system(21);
    g.drawText(displayText(), Rect{0, mid - f.lineHeight() / 2, b.width(), f.lineHeight() + 1}, f,
               Color::black(), TextAlignment::Center, LineBreakMode::Clip, 1);
}

}  // namespace platform
