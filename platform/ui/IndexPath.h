// IndexPath: a row (or item) in a section of a table or collection view.
#pragma once

#include <compare>

namespace platform {

struct IndexPath {
    int section = 0;
    int row = 0;

    static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
    int item() const { return row; }
    friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace platform
