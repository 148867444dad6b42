// DataCell: one call of the call robot's history: instrument, call text, result and time in
// the four columns of the history list, with grey lines between the columns and under the
// row. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class DataCell : public platform::TableViewCell {
  public:
    static constexpr double kRowHeight = 80;
    DataCell();

    std::shared_ptr<platform::Label> kindName;
    std::shared_ptr<platform::Label> content;
    std::shared_ptr<platform::Label> result;
    std::shared_ptr<platform::Label> dateTime;

    // The width the live room gives the list: L - ((S - 80) / 4 - 15) - 50 for the longer
    // and shorter screen sides L and S.
    static double listWidth();
    // Fills the labels from one call row ("name", "msg", "result", "quote_time").
    void setCall(const platform::Dict& call);
    // The column lines (x positions and bottom) shared with the header.
    static void addColumnLines(platform::View& into, double width, double height);

    const char* className() const override { return "DataCell"; }
};
