#include "platform/testing/LayoutCheck.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>

#include "platform/render/RecordingGraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Collisions smaller than this (points, each way) are the slack of line heights and
// anti-aliased edges, not something a user sees.
constexpr double kSlack = 3;

bool significant(const Rect& r) {
    return r.width() > kSlack && r.height() > kSlack;
}

// Figures (prices, counts, times) change from one run to the next: they are written as "#"
// so that one fault is one finding.
std::string shortText(const std::string& raw) {
    std::string s;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if ((c >= '0' && c <= '9') || ((c == '.' || c == ':' || c == '%' || c == '-' || c == '+') &&
                                       !s.empty() && s.back() == '#')) {
            if (s.empty() || s.back() != '#') s += '#';
            continue;
        }
        s += c;
    }
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) {
            if (++chars > 24) return out + "…";
        }
        out += s[i] == '\n' ? ' ' : s[i];
    }
    return out;
}

bool blank(const std::string& s) {
    return s.find_first_not_of(" \t\n") == std::string::npos;
}

// One drawing of the window, with the view that drew it.
struct Drawn {
    const DrawOp* op = nullptr;
    size_t index = 0;
    View* view = nullptr;
    Rect box;      // what it covers (text: the laid-out text), before clipping
    Rect visible;  // box within the clip and the window
};

// Where a text's letters are: the laid-out size placed in its box by the alignment.
Rect textBox(const DrawOp& op) {
    const Rect& r = op.bounds;
    double w = op.textSize.width, h = op.textSize.height;
    if (w <= 0 || h <= 0) return {};
    double x = r.x();
    if (w < r.width()) {
        if (op.alignment == TextAlignment::Center)
            x += (r.width() - w) / 2;
        else if (op.alignment == TextAlignment::Right)
            x += r.width() - w;
    }
    return {x, r.y(), w, h};
}

// What hides what lies under it: an opaque rectangle, or an opaque picture.
bool isOpaqueFill(const DrawOp& op) {
    if (op.alpha < 0.95) return false;
    if (op.kind == DrawOp::Kind::Image) return op.imageOpaque && !op.imagePlaceholder;
    return op.kind == DrawOp::Kind::Fill && op.color.a >= 0.95 && op.path.size() == 1 &&
           (op.path[0].kind == PathElement::Kind::Rect ||
            op.path[0].kind == PathElement::Kind::RoundedRect);
}

bool within(const View* v, const View* ancestor) {
    return v && ancestor && v->isDescendantOf(ancestor);
}

// The nearest control holding v (v itself included), or null.
const Control* controlOf(const View* v) {
    for (const View* a = v; a; a = a->superviewPtr())
        if (auto* c = dynamic_cast<const Control*>(a)) return c;
    return nullptr;
}

bool inScrollView(const View* v) {
    for (const View* a = v ? v->superviewPtr() : nullptr; a; a = a->superviewPtr())
        if (dynamic_cast<const ScrollView*>(a)) return true;
    return false;
}

// Text a user typed: an input shows the end of it, as inputs do.
bool typedText(const View* v) {
    if (auto* f = dynamic_cast<const TextField*>(v)) return !f->text().empty();
    return dynamic_cast<const TextView*>(v) != nullptr;
}

std::string describeView(const View* v, const std::string& text = {}) {
    if (!v) return "(window)";
    std::string s = viewTypeName(*v);
    if (!text.empty())
        s += " \"" + shortText(text) + "\"";
    else if (!v->displayText().empty())
        s += " \"" + shortText(v->displayText()) + "\"";
    else if (!v->accessibilityLabel().empty())
        s += " @" + v->accessibilityLabel();
    else if (auto* b = dynamic_cast<const Button*>(v)) {
        auto img = b->imageForState(ControlStateNormal);
        if (!img) img = b->backgroundImageForState(ControlStateNormal);
        if (img && !img->name().empty()) s += " img:" + img->name();
    }
    return s;
}

class Checker {
  public:
    explicit Checker(Window& w) : window_(w) {}

    std::vector<LayoutFault> run() {
        RecordingGraphicsContext g;
        window_.paint(g);
        const auto& ops = g.ops();
        Rect win = window_.bounds();
        // What lies under a page-wide cover (a presented page, the dim behind an alert) is
        // not what the user looks at.
        size_t base = 0;
        for (size_t i = 0; i < ops.size(); ++i) {
            const DrawOp& op = ops[i];
            if (op.kind != DrawOp::Kind::Fill || op.color.a * op.alpha < 0.2) continue;
            Rect r = op.clip ? op.bounds.intersection(*op.clip) : op.bounds;
            r = r.intersection(win);
            if (r.width() * r.height() >= 0.95 * win.width() * win.height()) base = i;
        }
        for (size_t i = base; i < ops.size(); ++i) {
            const DrawOp& op = ops[i];
            Drawn d;
            d.op = &op;
            d.index = i;
            d.view = static_cast<View*>(const_cast<void*>(op.owner));
            if (op.alpha < 0.05) continue;
            if (op.kind == DrawOp::Kind::Text) {
                if (blank(op.text) || op.color.a < 0.05) continue;
                d.box = textBox(op);
            } else {
                d.box = op.bounds;
            }
            d.visible = d.box.intersection(win);
            if (op.clip) d.visible = d.visible.intersection(*op.clip);
            if (d.visible.isEmpty()) continue;
            drawn_.push_back(d);
        }
        for (const Drawn& d : drawn_) {
            if (d.op->kind == DrawOp::Kind::Text) {
                if (!typedText(d.view)) checkTextCut(d);
                checkCaret(d);
                checkOutside(d, d.view, describeView(d.view, d.op->text));
                checkUnder(d, describeView(d.view, d.op->text));
            } else if (d.op->kind == DrawOp::Kind::Image) {
                if (d.op->imagePlaceholder)
                    add(LayoutFault::Kind::Placeholder, d.view,
                        d.op->imageName.empty() ? std::string("(unnamed)") : d.op->imageName, "");
                if (const Control* c = controlOf(d.view)) {
                    checkOutside(d, c, describeView(c));
                    checkUnder(d, describeView(c));
                }
            }
        }
        checkOverlaps();
        checkListEnds();
        return std::move(faults_);
    }

  private:
    void add(LayoutFault::Kind kind, const View* v, const std::string& subject,
             const std::string& other) {
        std::string key = std::to_string(int(kind)) + "|" + subject + "|" + other;
        if (!seen_.insert(key).second) return;
        LayoutFault f;
        f.kind = kind;
        f.page = v ? pageNameOf(*v) : "-";
        f.subject = subject;
        f.other = other;
        faults_.push_back(std::move(f));
    }

    // Opaque fills drawn after `after` (and, when given, before `before`) cover r: one alone, or
    // several side by side (checked on a grid of points).
    bool coveredBetween(const Rect& r, size_t after, size_t before = SIZE_MAX) const {
        std::vector<const Drawn*> fills;
        for (const Drawn& d : drawn_) {
            if (d.index <= after || d.index >= before || !isOpaqueFill(*d.op)) continue;
            if (d.visible.contains(r)) return true;
            if (d.visible.intersects(r)) fills.push_back(&d);
        }
        if (fills.empty()) return false;
        constexpr int kSteps = 4;
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; j <= kSteps; ++j) {
                // Just inside the edges: a point on an edge is outside a half-open rect.
                const Point p{r.minX() + 0.01 + (r.width() - 0.02) * i / kSteps,
                              r.minY() + 0.01 + (r.height() - 0.02) * j / kSteps};
                bool in = false;
                for (const Drawn* f : fills)
                    if (f->visible.contains(p)) {
                        in = true;
                        break;
                    }
                if (!in) return false;
            }
        return true;
    }
    bool hidden(const Drawn& d) const { return coveredBetween(d.visible, d.index); }

    void checkTextCut(const Drawn& d) {
        const DrawOp& op = *d.op;
        if (hidden(d)) return;
        std::string subject = describeView(d.view, op.text);
        if (op.textCut) {
            add(LayoutFault::Kind::TextCut, d.view, subject, "does not fit its view");
            return;
        }
        // Lines standing out of their view by more than half its height: a text meant for a
        // taller view (a line's leading over a tight label is not cut).
        if (op.textSize.height > op.bounds.height() * 1.5 + kSlack) {
            add(LayoutFault::Kind::TextCut, d.view, subject, "taller than its view");
            return;
        }
        // Cut by a clipping view that is not a scrolling list (a row half scrolled out is
        // fine).
        if (op.clip && !inScrollView(d.view)) {
            Rect inWindow = d.box.intersection(window_.bounds());
            Rect shown = inWindow.intersection(*op.clip);
            if (significant(inWindow) && (inWindow.width() - shown.width() > kSlack ||
                                          inWindow.height() - shown.height() > kSlack))
                add(LayoutFault::Kind::TextCut, d.view, subject, "cut by the view holding it");
        }
    }

    // The input typed in keeps its caret, at the end of the text, in view: the last line of
    // the text lies within what the input shows.
    void checkCaret(const Drawn& d) {
        auto* input = dynamic_cast<const TextView*>(d.view);
        if (!input || !input->isFirstResponder() || d.op->text != input->text()) return;
        const double bottom = d.box.maxY();
        const double top = bottom - d.op->font.lineHeight();
        const Rect shown = d.op->clip ? d.op->clip->intersection(window_.bounds())
                                      : input->frameInWindow().intersection(window_.bounds());
        if (bottom > shown.maxY() + kSlack || top < shown.minY() - kSlack)
            add(LayoutFault::Kind::CaretOutOfView, d.view, describeView(d.view, d.op->text),
                "the line being typed is out of view");
    }

    void checkOutside(const Drawn& d, const View* v, const std::string& subject) {
        Rect box = d.op->clip ? d.box.intersection(*d.op->clip) : d.box;
        if (box.isEmpty()) return;
        Rect in = box.intersection(window_.bounds());
        // A part shows, a part is cut off.
        if (!significant(in)) return;
        if (box.width() - in.width() > kSlack || box.height() - in.height() > kSlack)
            add(LayoutFault::Kind::OutsideWindow, v, subject, "partly outside the window");
    }

    // An opaque strip across the window at its top or bottom: a navigation, tab or tool bar.
    bool isBar(const Drawn& f) const {
        if (!isOpaqueFill(*f.op)) return false;
        Rect w = window_.bounds();
        const Rect& r = f.visible;
        return r.width() >= 0.9 * w.width() && r.height() <= 120 &&
               (r.minY() <= w.minY() + 1 || r.maxY() >= w.maxY() - 1);
    }

    // Partly under a bar drawn later: a part shows, a part not. (What scrolls goes under a
    // bar on its way; checkListEnds looks at lists.)
    void checkUnder(const Drawn& d, const std::string& subject) {
        if (inScrollView(d.view)) return;
        for (const Drawn& f : drawn_) {
            if (f.index <= d.index || !isBar(f)) continue;
            if (within(f.view, d.view) || within(d.view, f.view)) continue;
            Rect i = f.visible.intersection(d.visible);
            if (!significant(i) || f.visible.contains(d.visible)) continue;
            if (coveredBetween(d.visible, d.index)) return;
            add(LayoutFault::Kind::UnderView, d.view, subject,
                "partly under " + describeView(f.view));
            return;
        }
    }

    // A list whose end lies under a bar for good: the bar covers the list's edge by more than
    // the list's inset there, and the content reaches that far.
    void checkListEnds() {
        std::map<const View*, size_t> firstOp;
        for (const Drawn& d : drawn_)
            for (const View* a = d.view; a; a = a->superviewPtr())
                if (auto* sv = dynamic_cast<const ScrollView*>(a)) firstOp.emplace(sv, d.index);
        for (const auto& [view, first] : firstOp) {
            auto* sv = static_cast<const ScrollView*>(view);
            Rect fr = sv->frameInWindow().intersection(window_.bounds());
            if (fr.isEmpty()) continue;
            EdgeInsets in = sv->contentInset();
            for (const Drawn& f : drawn_) {
                if (f.index <= first || !isBar(f) || within(f.view, sv)) continue;
                Rect i = f.visible.intersection(fr);
                if (i.width() < 0.5 * fr.width() || i.height() <= kSlack) continue;
                double content = sv->contentSize().height;
                if (i.maxY() >= fr.maxY() - 1 && i.minY() > fr.minY()) {
                    double covered = fr.maxY() - i.minY();
                    double room = fr.height() - covered - in.top;
                    if (covered > in.bottom + kSlack && content > room + kSlack)
                        add(LayoutFault::Kind::UnderView, sv, describeView(sv),
                            "the end of the list lies under " + describeView(f.view));
                } else if (i.minY() <= fr.minY() + 1 && i.maxY() < fr.maxY()) {
                    double covered = i.maxY() - fr.minY();
                    if (covered > in.top + kSlack && sv->contentOffset().y < covered - in.top)
                        add(LayoutFault::Kind::UnderView, sv, describeView(sv),
                            "the top of the list lies under " + describeView(f.view));
                }
            }
        }
    }

    void checkOverlaps() {
        std::vector<const Drawn*> texts, pictures;
        for (const Drawn& d : drawn_) {
            if (d.op->kind == DrawOp::Kind::Text)
                texts.push_back(&d);
            else if (d.op->kind == DrawOp::Kind::Image && controlOf(d.view))
                pictures.push_back(&d);
        }
        for (size_t a = 0; a < texts.size(); ++a) {
            const Drawn& A = *texts[a];
            for (size_t b = a + 1; b < texts.size(); ++b) {
                const Drawn& B = *texts[b];
                if (A.view == B.view) continue;
                Rect i = A.visible.intersection(B.visible);
                if (!significant(i) || coveredBetween(i, A.index)) continue;
                add(LayoutFault::Kind::TextOverText, B.view, describeView(B.view, B.op->text),
                    describeView(A.view, A.op->text));
            }
            for (const Drawn* P : pictures) {
                const Control* c = controlOf(P->view);
                if (within(A.view, c)) continue;
                Rect i = A.visible.intersection(P->visible);
                if (!significant(i)) continue;
                // Text on top of a control's picture; a control drawn over text hides it (an
                // overlay), which is not this fault.
                if (A.index < P->index) continue;
                if (coveredBetween(i, P->index)) continue;
                // A caption drawn on a picture, wholly inside it, is how it is meant to look.
                if (P->visible.contains(A.visible)) continue;
                add(LayoutFault::Kind::TextOverControl, A.view, describeView(A.view, A.op->text),
                    describeView(c));
            }
        }
    }

    Window& window_;
    std::vector<Drawn> drawn_;
    std::vector<LayoutFault> faults_;
    std::set<std::string> seen_;
};

}  // namespace

const char* LayoutFault::kindName(Kind k) {
    switch (k) {
        case Kind::TextCut:
            return "text cut";
        case Kind::TextOverText:
            return "text over text";
        case Kind::TextOverControl:
            return "text over a control";
        case Kind::OutsideWindow:
            return "outside the window";
        case Kind::UnderView:
            return "under another view";
        case Kind::Placeholder:
            return "placeholder picture";
        case Kind::CaretOutOfView:
            return "caret out of view";
    }
    return "?";
}

std::string LayoutFault::describe() const {
    std::string s = std::string(kindName(kind)) + ": " + page + ": " + subject;
    if (!other.empty()) s += " -- " + other;
    return s;
}

std::vector<LayoutFault> checkLayout(Window& window) {
    return Checker(window).run();
}

std::string demangledName(const char* mangled) {
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : mangled;
    std::free(d);
    for (const std::string prefix : {"(anonymous namespace)::", "platform::"}) {
        for (size_t at; (at = out.find(prefix)) != std::string::npos;) out.erase(at, prefix.size());
    }
    return out;
}

std::string viewTypeName(const View& v) {
    return demangledName(typeid(v).name());
}

std::string pageNameOf(const View& v) {
    auto vc = v.viewController();
    // A container's own views (the navigation bar, the tab bar) belong to the page in view.
    for (int i = 0; vc && i < 8; ++i) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
            if (!nav->topViewController()) break;
            vc = nav->topViewController();
        } else if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
            if (!tab->selectedViewController()) break;
            vc = tab->selectedViewController();
        } else {
            break;
        }
    }
    if (!vc) return "-";
    return demangledName(typeid(*vc).name());
}

}  // namespace platform
