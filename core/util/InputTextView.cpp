/*
 * Reports focus as taken in either case, running tapTextAction first when noShowKeyboard is set.
 */
#include "core/util/InputTextView.h"

bool InputTextView::becomeFirstResponder() {
    if (noShowKeyboard && tapTextAction) tapTextAction(*this);
    return true;
}
