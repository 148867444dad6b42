// Text alignment and line-break modes shared by labels, buttons and text drawing.
#pragma once

namespace platform {

enum class TextAlignment { Left, Center, Right };

// How text that does not fit is broken or shortened.
enum class LineBreakMode {
    WordWrap,        // wrap at word boundaries (CJK text wraps between any two characters)
    CharWrap,        // wrap between any two characters
    Clip,            // one paragraph line per line, cut at the box edge
    TruncateHead,    // "...end"
    TruncateTail,    // "start..."
    TruncateMiddle,  // "sta...end"
};

}  // namespace platform
