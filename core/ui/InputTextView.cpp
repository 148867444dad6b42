/*
 * Reports success without calling the base class, which is how the focus is refused.
 */
#include "core/ui/InputTextView.h"

bool InputTextView::becomeFirstResponder() {
    if (noShowKeyboard && tapTextAction) tapTextAction(*this);
    return true;
}
