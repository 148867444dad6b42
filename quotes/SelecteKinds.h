// SelecteKinds: the quote tab chooser, an overlay the quotes tab lays over itself on its
// first visit and from its strip's button. A header with the chosen top-level kinds as tiles
// (a tap removes one, a long press drags it to swap places) and a close button; below it
// every top-level kind as a tile (a tap adds it; chosen ones are highlighted). Every change is
// written to "KindsKey" at once; closing makes the quotes tab rebuild its strip. Built on the
// shared chooser (CodeChooser). Main thread.
#pragma once

#include <memory>
#include <vector>

#include "core/ui/CodeChooser.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

class SelecteKinds : public platform::View, public CodeChooser {
  public:
    static std::shared_ptr<SelecteKinds> make(const platform::Rect& frame);
    explicit SelecteKinds(const platform::Rect& frame);

    void requestQuoteKind();
    void setDatas() override;
    void closeView();
    // The header's height: n rows * 45 + 108, 153 for none.
    static double headerHeight(std::size_t chosen);

    std::vector<platform::Dict> titles;

    const char* className() const override { return "SelecteKinds"; }

  private:
    void setUp();
    std::size_t candidateCount() const override { return titles.size(); }
    Candidate candidateAt(std::size_t i) const override;
    std::shared_ptr<platform::View> makeHeader() override;
};
