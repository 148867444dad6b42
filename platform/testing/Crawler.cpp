/*
 * Drives an app through its own user interface: it lists what can be tapped, long-pressed or typed
 * into and tries those targets on screen after screen. run() queues the first screen and the
 * seeded starts; visit() brings a screen back with restore(), acts on a target and compares
 * drawing, focus and activity before and after. States not seen before go through checkScreen()
 * and join the queue within the limits. Screens are known by a controller chain plus a hash of
 * their target keys, and targets by text keys, so both can be found again after a relaunch.
 */
#include "platform/testing/Crawler.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>
#include <typeinfo>

#include "platform/render/RecordingGraphicsContext.h"
#include "platform/testing/ChartCheck.h"
#include "platform/testing/LayoutCheck.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// Present when a sanitizer is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace platform {

namespace {

// What is typed into every text input: Latin, Chinese and digits, then one backspace and
// the return key.
constexpr const char* kTyped = "Ab中文12";
// Typed on into a multi-line input, key by key, and taken back: lines enough to leave the
// input's height, whose last line, with the caret, must stay in view.
constexpr const char* kTypedLines =
    "a long line typed on and on, past the height of the input, line after line, "
    "until its caret has to scroll into view";

// The actions of the run in progress, for the last words of a crash.
char gPath[4096];

// Written before the action runs, so that the crash handlers have nothing left to build. A path
// longer than the buffer is cut at its end, which loses the latest actions first.
void setCurrentPath(const std::string& label, const std::string& path) {
    std::snprintf(gPath, sizeof gPath, "%s: %s", label.c_str(), path.c_str());
}

// Runs inside signal handlers, where memory may be damaged, so it uses write() on a fixed buffer
// and neither allocates nor goes through stdio. With no action in progress the buffer is empty and
// nothing is printed.
void printPath() {
    if (!gPath[0]) return;
    const char head[] = "\ncrawler: the actions that led here: ";
    ssize_t ignored = ::write(2, head, sizeof head - 1);
    ignored = ::write(2, gPath, std::strlen(gPath));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
}

// After printing, the default action is put back and the signal raised again, so the process still
// ends with that signal and its parent sees the true cause.
void onFatalSignal(int sig) {
    printPath();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

std::terminate_handler gPreviousTerminate = nullptr;

// The handler that was there before normally ends the process itself. The abort() covers the case
// that there was none, since a terminate handler must not return.
void onTerminate() {
    printPath();
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

// While it lives a crash, an uncaught exception or a sanitizer report prints gPath.
class LastWords {
  public:
    // The sanitizer hook is declared weak, so its address is null when no sanitizer is linked in,
    // and that picks the branch. The destructor follows the same flag and undoes just what was
    // installed here.
    LastWords() {
        gPath[0] = 0;
        // A sanitizer reports crashes itself and then calls back; without one, the signals.
        sanitizer_ = __sanitizer_set_death_callback != nullptr;
        if (sanitizer_)
            __sanitizer_set_death_callback(printPath);
        else
            for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
                old_[sig] = ::signal(sig, onFatalSignal);
        gPreviousTerminate = std::set_terminate(onTerminate);
    }
    ~LastWords() {
        if (sanitizer_)
            __sanitizer_set_death_callback(nullptr);
        else
            for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, old_[sig]);
        std::set_terminate(gPreviousTerminate);
        gPath[0] = 0;
    }

  private:
    bool sanitizer_ = false;
    // Indexed by the signal number itself; the five signals used here have numbers below 32 on
    // Linux.
    sighandler_t old_[32] = {};
};

std::string controllerName(const ViewController& vc) {
    return demangledName(typeid(vc).name());
}

// Appends to out. A tab controller writes its name and selected index and goes on into the
// selected tab; a navigation controller writes its stack instead of its own name. Two pushed pages
// in the second tab read as Tabs[1]/List>Detail. restore() parses this form again, so the
// separators and the bracket must stay as they are.
void describeController(const std::shared_ptr<ViewController>& vc, std::string& out) {
    if (!vc) return;
    if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
        out += controllerName(*vc) + "[" + std::to_string(tab->selectedIndex()) + "]/";
        describeController(tab->selectedViewController(), out);
        return;
    }
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
        bool first = true;
        for (const auto& c : nav->viewControllers()) {
            if (!first) out += ">";
            first = false;
            out += controllerName(*c);
        }
        return;
    }
    out += controllerName(*vc);
}

// Counts the marks for pushed (>), presented (^) and alert or sheet (!) layers. The chain
// "Tabs[0]/List>Detail ^ Login" has depth 2; the tab itself adds nothing, so switching tabs is not
// a step deeper.
size_t depthOf(const std::string& chain) {
    return size_t(std::count(chain.begin(), chain.end(), '>') +
                  std::count(chain.begin(), chain.end(), '^') +
                  std::count(chain.begin(), chain.end(), '!'));
}

// The page on top of a chain (its last controller).
std::string topPage(const std::string& chain) {
    // Alerts and sheets are cut off first, so the page under an alert keeps its name. From
    // "Tabs[1]/List>Detail ! sheet" the result is "Detail".
    std::string c = chain.substr(0, chain.find(" ! "));
    size_t at = c.find_last_of(">^/");
    c = at == std::string::npos ? c : c.substr(at + 1);
    while (!c.empty() && c.front() == ' ') c.erase(c.begin());
    return c;
}

std::string shortLabel(const std::string& s) {
    std::string out;
    size_t chars = 0;
    for (char c : s) {
        // UTF-8 continuation bytes have 10 as their top bits and are not counted, so the limit is
        // 16 characters rather than bytes and the cut never falls inside a character. The first
        // byte of a 17th character ends the label with an ellipsis.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++chars > 16) return out + "…";
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// The cell (table or collection) holding v, if any.
const View* cellOf(const View* v) {
    // The search starts at v itself, so a cell is its own answer. Callers that want a cell around
    // v have to compare the two, as targets() does.
    for (const View* a = v; a; a = a->superviewPtr())
        if (dynamic_cast<const TableViewCell*>(a) || dynamic_cast<const CollectionViewCell*>(a))
            return a;
    return nullptr;
}

// What names a view for a user: its text, accessibility label, tag or picture.
std::string labelOf(const View& v) {
    // The order runs from the name least likely to change to the weakest one. An empty result
    // tells targets() to fall back on the position.
    if (!v.accessibilityLabel().empty()) return "@" + v.accessibilityLabel();
    std::string text = v.displayText();
    if (!text.empty()) return "\"" + shortLabel(text) + "\"";
    if (auto* b = dynamic_cast<const Button*>(&v)) {
        if (auto img = b->imageForState(ControlStateNormal); img && !img->name().empty())
            return "img:" + img->name();
        if (auto img = b->backgroundImageForState(ControlStateNormal); img && !img->name().empty())
            return "bg:" + img->name();
    }
    // A control may be known by its tag; tiles differing by tag only act alike.
    if (v.tag() && !cellOf(&v) && dynamic_cast<const Control*>(&v))
        return "#" + std::to_string(v.tag());
    return {};
}

bool hasGesture(const View& v, bool longPress) {
    for (const auto& g : v.gestureRecognizers()) {
        if (!g->isEnabled()) continue;
        if (longPress ? dynamic_cast<LongPressGesture*>(g.get()) != nullptr
                      : dynamic_cast<TapGesture*>(g.get()) != nullptr)
            return true;
    }
    return false;
}

// One hidden or disabled view among the ancestors is enough to rule v out, since touches would not
// reach it.
bool interactive(const View& v) {
    for (const View* a = &v; a; a = a->superviewPtr())
        if (!a->isUserInteractionEnabled() || a->isHidden()) return false;
    return true;
}

// A multiset of what each view drew, and which views drew what.
struct Render {
    // The addresses serve as identities and are not followed. visit() compares them with the
    // addresses of views to learn which ones redraw on their own.
    std::map<const void*, uint64_t> byOwner;
};

// The xor comes before the multiplication, so the same values mixed in another order give another
// hash. That is why stateKey() sorts its keys first.
uint64_t mix(uint64_t h, uint64_t v) {
    return (h ^ v) * 1099511628211ull;
}
uint64_t hashOf(double d) {
    // Rounds to half units so that tiny float differences between two paints do not count as a
    // change: 10.1 and 10.2 both become 20, while 10.3 becomes 21.
    return uint64_t(int64_t(std::lround(d * 2)));
}

Render render(Window& w) {
    RecordingGraphicsContext g;
    w.paint(g);
    Render r;
    for (const DrawOp& op : g.ops()) {
        // The lookup creates a zero entry for an owner met for the first time, and zero then
        // stands for "not started". The operations of one owner are folded into one hash in
        // drawing order.
        uint64_t h = r.byOwner[op.owner];
        if (!h) h = 1469598103934665603ull;
        h = mix(h, uint64_t(op.kind));
        for (double d : {op.bounds.x(), op.bounds.y(), op.bounds.width(), op.bounds.height(),
                         op.color.r, op.color.g, op.color.b, op.color.a, op.alpha})
            h = mix(h, hashOf(d));
        h = mix(h, std::hash<std::string>()(op.text));
        h = mix(h, std::hash<std::string>()(op.imageName));
        h = mix(h, std::hash<const void*>()(op.image));
        r.byOwner[op.owner] = h;
    }
    return r;
}

// Drops the owners and keeps the bare hashes, so a view that was rebuilt at another address but
// draws the same does not look like a change. As a multiset it still notices when one of two
// identical views goes away.
std::multiset<uint64_t> without(const Render& r, const std::set<const void*>& skip) {
    std::multiset<uint64_t> out;
    for (const auto& [owner, h] : r.byOwner)
        if (!skip.count(owner)) out.insert(h);
    return out;
}

bool spinning(Window& w) {
    UiDriver ui(std::static_pointer_cast<Window>(w.sharedView()));
    auto all = ui.findAll([](View& v) {
        auto* a = dynamic_cast<ActivityIndicator*>(&v);
        return a && a->isAnimating();
    });
    return !all.empty();
}

}  // namespace

std::string Crawler::Finding::describe() const {
    std::string s = kind + " on " + page + ": " + subject;
    if (!detail.empty()) s += " (" + detail + ")";
    s += "\n    path: " + (path.empty() ? std::string("(first screen)") : path);
    if (!shot.empty()) s += "\n    seen in: " + shot;
    if (!allowedBecause.empty()) s += "\n    allowed: " + allowedBecause;
    return s;
}

Crawler::Crawler(Hooks hooks, Options options)
    : hooks_(std::move(hooks)), options_(std::move(options)) {}

Crawler::~Crawler() = default;

// Needs a relaunch() that returned true before it; until then there is no window to refer to.
Window& Crawler::window() {
    return *window_;
}

void Crawler::settle() {
    if (hooks_.settle) hooks_.settle();
}

// Walks from the root through the presented controllers, joined by " ^ ", and then adds visible
// alerts and action sheets, marked " ! ". The text is compared whole by reach() and restore(), so
// whatever goes into it must come out the same after a fresh launch.
std::string Crawler::chainOf(Window& w) {
    std::string out;
    bool first = true;
    for (auto c = w.rootViewController(); c; c = c->presentedViewController()) {
        if (!first) out += " ^ ";
        first = false;
        describeController(c, out);
    }
    for (const auto& a : AlertView::visibleAlerts())
        out += " ! alert \"" + shortLabel(a->title().empty() ? a->message() : a->title()) + "\"";
    UiDriver ui(std::static_pointer_cast<Window>(w.sharedView()));
    for (const auto& s : ui.findAll([](View& v) { return dynamic_cast<ActionSheet*>(&v); })) {
        (void)s;
        out += " ! sheet";
    }
    return out;
}

std::vector<Crawler::Target> Crawler::targets(Window& w) {
    UiDriver ui(std::static_pointer_cast<Window>(w.sharedView()));
    std::vector<Target> out;
    // Takes the target by value, as it may rewrite the page and key before storing it. Page and
    // key together later decide whether an action was tried already.
    auto add = [&](Target t, const View& v) {
        t.page = pageNameOf(v);
        for (const View* a = &v; a; a = a->superviewPtr()) {
            if (auto* alert = dynamic_cast<const AlertView*>(a)) {
                // An alert gets a page name of its own from the controller below and its title, so
                // the same button in two different alerts is tried in both.
                auto vc = w.visibleViewController();
                t.page = (vc ? controllerName(*vc) : std::string("-")) + " alert \"" +
                         shortLabel(alert->title().empty() ? alert->message() : alert->title()) +
                         "\"";
                break;
            }
            if (dynamic_cast<const ActionSheet*>(a)) {
                t.page += " sheet";
                break;
            }
        }
        if (const View* cell = cellOf(&v); cell && cell != &v)
            t.key = viewTypeName(*cell) + "/" + t.key;
        // Of alike targets, the first in reading order: the same one after a fresh launch.
        for (auto& o : out)
            if (o.key == t.key) {
                // Tops that differ by at most 1 count as one row, and then the smaller x wins.
                // With a kept target at (200, 100), one at (20, 100.5) takes its place, and so
                // does one at y 98. This keeps the choice independent of the order in which the
                // views are found.
                Rect a = o.view->frameInWindow(), b = t.view->frameInWindow();
                if (b.y() < a.y() - 1 || (std::abs(b.y() - a.y()) <= 1 && b.x() < a.x()))
                    o = std::move(t);
                return;
            }
        out.push_back(std::move(t));
    };
    for (const auto& v : ui.findAll([](View&) { return true; })) {
        if (!interactive(*v)) continue;
        // The centre must hit the view or something inside it. A view covered by another, or
        // scrolled away from its centre, is left out because a tap there would act on something
        // else.
        Point c = UiDriver::centerOf(*v);
        auto hit = w.hitTest(c);
        if (!hit || !hit->isDescendantOf(v.get())) continue;
        // A view inside a control acts through it.
        bool insideControl = false;
        for (View* a = v->superviewPtr(); a; a = a->superviewPtr())
            if (dynamic_cast<Control*>(a) || dynamic_cast<TextView*>(a)) insideControl = true;
        if (insideControl) continue;
        std::string label = labelOf(*v);
        std::string type = viewTypeName(*v);
        Rect f = v->frameInWindow();
        // Where it is, for a control with no name (but the parts of list rows act alike
        // wherever they are).
        std::string place = cellOf(v.get()) ? std::string()
                                            : "@" + std::to_string(int(f.x() / 8) * 8) + "," +
                                                  std::to_string(int(f.y() / 8) * 8);
        // Both members are set before the kinds are told apart below; a segment replaces the point
        // with its own.
        Target t;
        t.view = v;
        t.at = c;
        if (dynamic_cast<TextField*>(v.get()) || dynamic_cast<TextView*>(v.get())) {
            auto* field = dynamic_cast<TextField*>(v.get());
            // Inputs that cannot be edited are left out entirely, and do not fall through to the
            // control or gesture cases below.
            if (field && !field->isEnabled()) continue;
            if (auto* tv = dynamic_cast<TextView*>(v.get()); tv && !tv->editable) continue;
            // Named by what it asks for, not by what was typed into it.
            label = !v->accessibilityLabel().empty() ? "@" + v->accessibilityLabel()
                    : field && !field->placeholder().empty()
                        ? "\"" + shortLabel(field->placeholder()) + "\""
                        : std::string();
            t.kind = Target::Kind::Type;
            t.key = "type " + type + " " + (label.empty() ? place : label);
            add(t, *v);
            continue;
        }
        if (auto* seg = dynamic_cast<SegmentedControl*>(v.get())) {
            if (!seg->isEnabled()) continue;
            // A segmented control gives one target for each segment, tapped at that segment's
            // centre. The centre of the whole control would reach a single segment at most.
            for (int i = 0; i < seg->numberOfSegments(); ++i) {
                Target s = t;
                s.at = seg->convertPoint(seg->segmentRect(i).center(), nullptr);
                s.key = "tap " + type + " \"" + seg->titleForSegmentAtIndex(i) + "\"";
                add(s, *v);
            }
            continue;
        }
        if (auto* control = dynamic_cast<Control*>(v.get())) {
            if (!control->isEnabled()) continue;
            t.key = "tap " + type + " " + (label.empty() ? place : label);
            add(t, *v);
            continue;
        }
        if (dynamic_cast<TableViewCell*>(v.get()) || dynamic_cast<CollectionViewCell*>(v.get())) {
            // One row of each kind: the rows of a list act alike. But the plain rows of a
            // menu each lead somewhere else.
            t.key = "tap " + type;
            if (auto* cell = dynamic_cast<TableViewCell*>(v.get());
                cell && typeid(*cell) == typeid(TableViewCell) && !cell->textLabel().text().empty())
                t.key += " \"" + shortLabel(cell->textLabel().text()) + "\"";
            add(t, *v);
            continue;
        }
        // A view with both kinds of gesture yields two targets. The long press works on a copy,
        // because t is still needed for the tap.
        if (hasGesture(*v, true)) {
            Target l = t;
            l.kind = Target::Kind::LongPress;
            l.key = "long-press " + type + " " + (label.empty() ? place : label);
            add(l, *v);
        }
        if (hasGesture(*v, false)) {
            t.key = "tap " + type + " " + (label.empty() ? place : label);
            add(t, *v);
        }
    }
    return out;
}

// Tells apart two states of the same controllers, such as a page with and without an open menu, by
// the targets on it. The keys are sorted, so the order of the view tree has no influence.
std::string Crawler::stateKey() {
    std::string key = chainOf(window());
    std::vector<std::string> ks;
    // What a list shows does not make another screen; its menus and panels do.
    for (const auto& t : targets(window()))
        if (!cellOf(t.view.get())) ks.push_back(t.key);
    std::sort(ks.begin(), ks.end());
    uint64_t h = 1469598103934665603ull;
    for (const auto& k : ks) h = mix(h, std::hash<std::string>()(k));
    return key + " #" + std::to_string(h % 1000003);
}

void Crawler::report(const std::string& kind, const std::string& page, const std::string& subject,
                     const std::string& detail, const std::vector<Step>& path) {
    // The path is not part of this key: the same finding reached by another way is recorded once,
    // with the path that came first.
    if (!reported_.insert(kind + "|" + page + "|" + subject + "|" + detail).second) return;
    Finding f;
    f.kind = kind;
    f.page = page;
    f.subject = subject;
    f.detail = detail;
    // Uses currentSeed_, so callers set it before they report; a negative value means the path
    // begins at the plain launch.
    if (currentSeed_ >= 0) f.path = "start \"" + options_.seeds[size_t(currentSeed_)].name + "\"";
    for (const auto& step : path) {
        if (!f.path.empty()) f.path += " > ";
        f.path += step.text;
    }
    f.shot = lastShot_;
    // An allowed finding is kept in the list along with its reason, and it is up to the reader of
    // the findings to tell them apart.
    if (allow_) f.allowedBecause = allow_(f);
    findings_.push_back(std::move(f));
}

bool Crawler::relaunch() {
    ++relaunches_;
    window_ = hooks_.launch();
    return window_ != nullptr;
}

// Works on a multi-line TextView that has the focus and returns at once for other inputs. No
// action path is known here, so faults are gathered in typingFaults_ and visit() reports them
// after act().
void Crawler::typeLines(UiDriver& ui) {
    auto input = std::dynamic_pointer_cast<TextView>(Responder::currentFirstResponder());
    if (!input) return;
    const std::string before = input->text();
    for (const char* c = kTypedLines; *c && input->isFirstResponder(); ++c)
        ui.type(std::string(1, *c));
    // The layout has to be looked at now, while the long text is still in the input; once it is
    // taken back the caret is near the top again.
    if (input->isFirstResponder())
        for (const auto& f : checkLayout(window()))
            if (f.kind == LayoutFault::Kind::CaretOutOfView) typingFaults_.push_back(f);
    // Taken back: the input holds what the short text left in it.
    for (size_t n = 0; n < std::strlen(kTypedLines) && input->isFirstResponder() &&
                       input->text().size() > before.size();
         ++n)
        ui.backspace(1);
}

bool Crawler::act(const Target& t) {
    UiDriver ui(window_);
    switch (t.kind) {
        case Target::Kind::Tap:
            ui.tapAt(t.at);
            break;
        case Target::Kind::LongPress:
            ui.longPressAt(t.at, 1.0);
            break;
        case Target::Kind::Type:
            ui.tapAt(t.at);
            ui.advance(0.3);
            if (!TextInput::current()) return true;  // the tap itself did something else
            // The long text goes in and out between the short text and its backspace. An input
            // that accepts everything holds "Ab中文1" when the return key comes.
            ui.type(kTyped);
            typeLines(ui);
            ui.backspace(1);
            ui.type("\n");
            break;
    }
    return true;
}

bool Crawler::perform(const Step& step) {
    // The list is a local copy that holds its views, so the target stays valid while the action
    // tears the screen down. The match is by key and the tap goes to where the target is now, not
    // to where it was when the path was recorded.
    auto all = targets(window());
    for (const auto& t : all)
        if (t.key == step.key) {
            act(t);
            settle();
            return true;
        }
    // Setting CRAWL_DEBUG in the environment, to whatever value, makes the crawler trace its steps
    // on the error stream.
    if (std::getenv("CRAWL_DEBUG")) {
        std::fprintf(stderr, "crawl: no %s on %s among:\n", step.key.c_str(),
                     chainOf(window()).c_str());
        for (const auto& t : all) std::fprintf(stderr, "   %s\n", t.key.c_str());
    }
    return false;
}

// The slow way to a screen: launch, run the seed's start if there is one, and replay the recorded
// steps. Each failure leaves its reason in failure_, which the caller puts into its report.
bool Crawler::reach(const Screen& s) {
    if (!relaunch()) {
        failure_ = "the app did not start";
        return false;
    }
    if (s.seed >= 0) {
        const auto& seed = options_.seeds[size_t(s.seed)];
        if (!seed.go()) {
            failure_ = "the start \"" + seed.name + "\" failed";
            return false;
        }
        settle();
    }
    for (const auto& step : s.path) {
        if (!perform(step)) {
            failure_ = "not found again: " + step.text;
            return false;
        }
        if (std::getenv("CRAWL_DEBUG"))
            std::fprintf(stderr, "crawl: again %s -> %s\n", step.text.c_str(),
                         chainOf(window()).c_str());
    }
    // An empty chain means the destination is not known yet, as for a seed that run() opens for
    // the first time, and then wherever it leads is accepted. Only the chain is compared here, not
    // the state key.
    if (!s.chain.empty() && chainOf(window()) != s.chain) {
        failure_ = "came to " + chainOf(window());
        return false;
    }
    return true;
}

// Tries the cheap ways first: nothing to do, closing alerts and sheets, going back through the
// controllers, and repeating the last action from the parent screen. A relaunch comes last, except
// when the drifted hook says the app can no longer be trusted to be in its starting condition;
// then it comes at once.
bool Crawler::restore(const Screen& s, int depth) {
    if (hooks_.drifted && hooks_.drifted()) return reach(s);
    // The same page in the same state (no menu or panel left open).
    auto same = [&] { return chainOf(window()) == s.chain && stateKey() == s.key; };
    if (same()) return true;
    // Alerts and sheets first, as their cancel buttons would.
    for (const auto& a : AlertView::visibleAlerts())
        a->dismissWithClickedButtonIndex(a->cancelButtonIndex() >= 0 ? a->cancelButtonIndex() : 0,
                                         false);
    UiDriver ui(window_);
    for (const auto& v : ui.findAll([](View& v) { return dynamic_cast<ActionSheet*>(&v); }))
        if (auto sheet = std::dynamic_pointer_cast<ActionSheet>(v))
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    // The keyboard focus is given up and half a second passes, so that closing animations are over
    // before the state is compared.
    window().endEditing(true);
    ui.advance(0.5);
    if (same()) return true;
    // Then back the way a back or close button goes: dismiss what was presented since, pop
    // what was pushed, and the tab it was on.
    for (int i = 0; i < 6 && chainOf(window()) != s.chain; ++i) {
        // One layer is undone in each round, presented controllers before pushed ones. From
        // "List>Detail>More ^ Login" back to "List" takes three rounds: Login is dismissed, then
        // More and Detail are popped. Six rounds are the limit, so a controller that refuses to
        // leave cannot hold the loop.
        auto top = window().topPresentedController();
        std::string chain = chainOf(window());
        if (top && top != window().rootViewController() &&
            std::count(chain.begin(), chain.end(), '^') >
                std::count(s.chain.begin(), s.chain.end(), '^')) {
            if (auto by = top->presentingViewController()) by->dismissViewController(false);
        } else if (auto vc = window().visibleViewController();
                   vc && vc->navigationController() &&
                   vc->navigationController()->viewControllers().size() > 1 &&
                   depthOf(chain) > depthOf(s.chain)) {
            vc->navigationController()->popViewController(false);
        } else if (auto tab =
                       std::dynamic_pointer_cast<TabBarController>(window().rootViewController())) {
            // The tab named in the wanted chain, chosen as its button would.
            auto open = s.chain.find('[');
            if (open == std::string::npos) break;
            // atoi stops at the closing bracket, so "Tabs[2]/List" gives 2. If that tab is
            // selected already, another round would change nothing and the loop ends.
            int want = std::atoi(s.chain.c_str() + open + 1);
            if (want == tab->selectedIndex()) break;
            // The tab bar callback runs before the index is set, so that whatever the app does on
            // a press of that tab happens here too.
            const auto& items = tab->tabBar().items();
            if (want >= 0 && size_t(want) < items.size() && items[size_t(want)])
                tab->tabBarDidSelectItem(tab->tabBar(), *items[size_t(want)]);
            tab->setSelectedIndex(want);
        } else {
            break;
        }
        ui.advance(0.5);
        settle();
    }
    if (same()) return true;
    // The screen it came from, and the action again.
    if (s.parent >= 0 && depth < 4 && !s.path.empty()) {
        // Follows the parents up to four levels, then repeats the last step of each path on the
        // way back down.
        Screen parent = queue_[size_t(s.parent)];
        if (restore(parent, depth + 1) && perform(s.path.back()) && same()) return true;
    }
    // Inner calls give up here, so that a failed attempt on a parent does not relaunch the app
    // before the outermost call replays the full path itself.
    if (depth > 0) return false;
    if (std::getenv("CRAWL_DEBUG"))
        std::fprintf(stderr, "crawl: relaunch for %s (now %s%s)\n", s.chain.c_str(),
                     chainOf(window()).c_str(),
                     chainOf(window()) == s.chain ? ", another state" : "");
    return reach(s);
}

void Crawler::checkScreen(const Screen& s) {
    UiDriver ui(window_);
    std::string page = "-";
    if (auto vc = window().visibleViewController()) page = controllerName(*vc);
    pages_.insert(page);
    if (!options_.shotsDir.empty()) {
        char name[64];
        // For a label "main" and a page "ns::Home" the first file is main-001-ns__Home.png; the
        // colons are replaced below because the page name may contain them.
        std::snprintf(name, sizeof name, "%s-%03zu-", options_.label.c_str(), ++shots_);
        std::string file = name + page + ".png";
        std::replace(file.begin(), file.end(), ':', '_');
        (void)ui.snapshot(options_.shotsDir + "/" + file, 1.0);
        // Set before the checks below, so that what they report names this picture.
        lastShot_ = file;
        // Which actions led to each picture.
        std::string path;
        if (s.seed >= 0) path = "start \"" + options_.seeds[size_t(s.seed)].name + "\"";
        for (const auto& step : s.path) path += (path.empty() ? "" : " > ") + step.text;
        // The first picture of this crawler starts the index afresh and later ones append to it.
        // If the index cannot be opened the crawl goes on without that entry.
        if (FILE* index =
                std::fopen((options_.shotsDir + "/" + options_.label + "-index.txt").c_str(),
                           shots_ == 1 ? "w" : "a")) {
            std::fprintf(index, "%s: %s\n", file.c_str(), path.empty() ? "(launch)" : path.c_str());
            std::fclose(index);
        }
    }
    for (const auto& f : checkLayout(window()))
        report(LayoutFault::kindName(f.kind), f.page == "-" ? page : f.page, f.subject, f.other,
               s.path);
    for (const auto& f : checkCharts(window(), options_.chartProbes))
        report(ChartFault::kindName(f.kind), f.page == "-" ? page : f.page, f.subject, f.detail,
               s.path);
}

void Crawler::noteNewState(const Screen& from, const Step& step) {
    std::string chain = chainOf(window());
    // A way back from this page, and from the pages whose alert or sheet this was.
    for (long i = from.index; i >= 0; i = queue_[size_t(i)].parent) {
        // Reaching a smaller depth than a page had shows that this page can be left. The walk up
        // through the parents is needed because the step may have been taken in an alert on top of
        // the page: from "List>Detail ! sheet" to "List", Detail gets its way back too.
        const std::string& c = queue_[size_t(i)].chain;
        if (depthOf(chain) < depthOf(c)) wayBack_[topPage(c)] = true;
    }
    std::string key = stateKey();
    // Stands after the loop above on purpose: a step back usually ends in a state already seen,
    // and it must count as a way back all the same.
    if (!seenStates_.insert(key).second) return;
    Screen next;
    next.key = key;
    next.chain = chain;
    next.path = from.path;
    next.path.push_back(step);
    next.parent = from.index;
    next.seed = from.seed;
    // A new screen is looked at once it has settled (a toast has gone).
    UiDriver(window_).advance(3);
    settle();
    checkScreen(next);
    // Remembers the first screen found for a page, without alerts or sheets, as the one run()
    // judges at its end.
    if (chain.find(" ! ") == std::string::npos && !chainAt_.count(topPage(chain))) {
        chainAt_[topPage(chain)] = next;
        // A page with the tab bar in view can always be left.
        UiDriver ui(window_);
        bool tabs = !ui.findAll([](View& v) { return dynamic_cast<TabBar*>(&v); }).empty();
        if (tabs || depthOf(chain) == 0)
            wayBack_[topPage(chain)] = true;
        else
            wayBack_.emplace(topPage(chain), false);
    }
    // A screen beyond the limits has been checked above but is not visited, so its controls stay
    // untried and run() draws no conclusion about its way back.
    if (next.path.size() < options_.maxPathLength && queue_.size() < options_.maxScreens) {
        next.index = long(queue_.size());
        queue_.push_back(std::move(next));
    }
}

void Crawler::visit(const Screen& s) {
    if (visited_.count(s.key)) return;
    currentSeed_ = s.seed;
    std::vector<Target> todo;
    if (!restore(s)) {
        report("unreachable", "-", s.chain, failure_, s.path);
        // The screen is not marked as visited in this case, which also keeps it out of the search
        // for pages without a way back.
        return;
    }
    visited_.insert(s.key);
    todo = targets(window());
    noteControls(s, todo);
    if (std::getenv("CRAWL_DEBUG")) {
        std::fprintf(stderr, "crawl: visit %s\n", s.chain.c_str());
        for (const auto& t : todo)
            std::fprintf(stderr, "   %s | %s\n", t.page.c_str(), t.key.c_str());
    }
    // What changes on its own (clocks, tickers) does not count as the effect of an action.
    Render r0 = render(window());
    // Two paints a second apart with no action between them: an owner whose drawing differs,
    // appears or disappears is moving by itself and is left out of the comparison after each
    // action.
    UiDriver(window_).advance(1.0);
    Render r1 = render(window());
    std::set<const void*> moving;
    for (const auto& [owner, h] : r1.byOwner) {
        auto it = r0.byOwner.find(owner);
        if (it == r0.byOwner.end() || it->second != h) moving.insert(owner);
    }
    for (const auto& [owner, h] : r0.byOwner)
        if (!r1.byOwner.count(owner)) moving.insert(owner);

    for (const auto& planned : todo) {
        if (actions_ >= options_.maxActions) {
            // Untried controls remain, and one of them might lead back, so the screen is marked as
            // cut short.
            cutShort_.insert(s.key);
            return;
        }
        std::string triedKey = planned.page + "|" + planned.key;
        if (tried_.count(triedKey)) continue;
        if (options_.skip && options_.skip(planned.page, planned.key)) continue;
        // Marked before the action is tried, so that a target that fails or cannot be found again
        // is not attempted anew from each state of the same page.
        tried_.insert(triedKey);
        if (!restore(s)) {
            report("unreachable", "-", s.chain, failure_, s.path);
            cutShort_.insert(s.key);
            return;
        }
        // Find it again: a restore may have rebuilt the screen; else from a fresh launch.
        Target t;
        bool found = false;
        // The first round searches the screen as restored, the second after a full replay. Views
        // from the planned list may belong to a screen that no longer exists, so the target is
        // always taken from a fresh list.
        for (int attempt = 0; attempt < 2 && !found; ++attempt) {
            if (attempt == 1 && !reach(s)) break;
            for (auto& c : targets(window()))
                if (c.key == planned.key) {
                    t = c;
                    found = true;
                    break;
                }
        }
        if (!found) {
            if (std::getenv("CRAWL_DEBUG"))
                std::fprintf(stderr, "crawl: %s gone from %s\n", planned.key.c_str(),
                             chainOf(window()).c_str());
            continue;
        }
        Step step{t.kind, t.key, t.page + ": " + t.key};
        std::vector<Step> path = s.path;
        path.push_back(step);
        std::string pathText;
        if (s.seed >= 0) pathText = "start \"" + options_.seeds[size_t(s.seed)].name + "\"";
        for (const auto& p : path) pathText += (pathText.empty() ? "" : " > ") + p.text;
        // Must come before the action, since a crash inside it leaves no chance to record the
        // path.
        setCurrentPath(options_.label, pathText);

        ++actions_;
        // Taken right before the action and after all restoring, so that the differences found
        // below come from this action.
        Render before = render(window());
        std::string chainBefore = chainOf(window());
        auto responderBefore = Responder::currentFirstResponder();
        size_t activityBefore = hooks_.activity ? hooks_.activity() : 0;
        try {
            typingFaults_.clear();
            act(t);
            settle();
            for (const auto& f : typingFaults_)
                report(LayoutFault::kindName(f.kind), f.page == "-" ? t.page : f.page, f.subject,
                       f.other, path);
        } catch (const std::exception& e) {
            report("exception", t.page, t.key, e.what(), path);
            // After an exception the app may be half changed, so the next target starts from a new
            // launch. What the action led to is not examined.
            relaunch();
            continue;
        } catch (...) {
            report("exception", t.page, t.key, "(not a std::exception)", path);
            relaunch();
            continue;
        }
        // Did anything happen?
        std::string chainAfter = chainOf(window());
        if (std::getenv("CRAWL_DEBUG"))
            std::fprintf(stderr, "crawl: %s -> %s\n", step.text.c_str(), chainAfter.c_str());
        // The cheap signs come first: another chain, another focus, or a changed activity count.
        // The window is painted again only if these show nothing, and the hook that waits for late
        // activity is asked last.
        bool alive = chainAfter != chainBefore ||
                     Responder::currentFirstResponder() != responderBefore ||
                     (hooks_.activity && hooks_.activity() != activityBefore);
        if (!alive) {
            Render after = render(window());
            alive = without(before, moving) != without(after, moving);
        }
        if (!alive && hooks_.awaitActivity) alive = hooks_.awaitActivity(activityBefore);
        // A control that redraws on its own (a live chart) may have changed unseen.
        bool movesItself = false;
        // Looks at the target and the views inside it, because a control's moving part may be a
        // subview that draws under its own address.
        std::function<void(const View&)> scan = [&](const View& v) {
            if (moving.count(&v)) movesItself = true;
            for (const auto& sub : v.subviews()) scan(*sub);
        };
        scan(*t.view);
        // Inputs are exempt: the text is typed and partly taken back, and a field may end up
        // looking as it did before.
        if (!alive && !movesItself && t.kind != Target::Kind::Type)
            report("dead control", t.page, t.key, "changed nothing", path);
        if (alive) noteLive(s, t.key);

        // A loading indicator must not outlast the time-out.
        if (spinning(window())) {
            // Time advances in steps of 5 and ends early once nothing spins. With a time-out of 30
            // that is at most six rounds, and only an indicator still spinning after them is
            // reported.
            UiDriver ui(window_);
            for (double waited = 0; waited < options_.loadingTimeout && spinning(window());
                 waited += 5) {
                ui.advance(5);
                settle();
            }
            if (spinning(window()))
                report("endless loading", t.page, t.key,
                       "an indicator still spins " + std::to_string(int(options_.loadingTimeout)) +
                           " s later",
                       path);
        }
        // Comes after the wait for loading, so the state recorded is the loaded screen and not its
        // spinner.
        noteNewState(s, step);
        checkTapAfterClose(s, step, path, moving);
    }
    closeWithOpener(s, moving);
}

void Crawler::run() {
    LastWords lastWords;
    if (!options_.shotsDir.empty()) std::filesystem::create_directories(options_.shotsDir);
    if (!relaunch()) {
        report("unreachable", "-", "(launch)", "the app did not start", {});
        return;
    }
    // The first screen is filled in by hand, as there is no action that led to it for
    // noteNewState() to record. It counts as having a way back because nothing lies before it.
    Screen first;
    first.chain = chainOf(window());
    first.key = stateKey();
    seenStates_.insert(first.key);
    chainAt_[topPage(first.chain)] = first;
    wayBack_[topPage(first.chain)] = true;
    checkScreen(first);
    queue_.push_back(first);
    for (size_t i = 0; i < options_.seeds.size(); ++i) {
        Screen root;
        root.seed = int(i);
        currentSeed_ = int(i);
        // root has no chain yet, so reach() accepts the place the seed leads to, and the chain and
        // key are read from there.
        if (!reach(root)) {
            report("unreachable", "-", options_.seeds[i].name, failure_, {});
            continue;
        }
        root.chain = chainOf(window());
        root.key = stateKey();
        root.index = long(queue_.size());
        // A seed that ends in a state already known adds nothing and is dropped. Its index is not
        // used up, since the queue has not grown.
        if (!seenStates_.insert(root.key).second) continue;
        chainAt_.emplace(topPage(root.chain), root);
        UiDriver ui(window_);
        if (!ui.findAll([](View& v) { return dynamic_cast<TabBar*>(&v); }).empty())
            wayBack_[topPage(root.chain)] = true;
        else
            wayBack_.emplace(topPage(root.chain), false);
        checkScreen(root);
        queue_.push_back(root);
    }
    // The queue grows while this loop runs, as visit() appends the screens it discovers, so the
    // size is read anew each round and screens are handled in the order they were found.
    for (size_t i = 0; i < queue_.size() && actions_ < options_.maxActions; ++i) {
        // A copy, because visit() adds to the queue while it still uses its screen.
        Screen s = queue_[i];
        visit(s);
    }
    if (std::getenv("CRAWL_DEBUG")) {
        std::fprintf(stderr, "crawl: %zu states queued, %zu seen\n", queue_.size(),
                     seenStates_.size());
        for (const auto& q : queue_)
            std::fprintf(stderr, "   %s %s\n", visited_.count(q.key) ? "visited" : "left",
                         q.chain.c_str());
    }
    for (const auto& [page, back] : wayBack_) {
        if (back) continue;
        // The lookup finds an existing entry: a page is set to false in wayBack_ only after its
        // screen was stored in chainAt_.
        const Screen& s = chainAt_[page];
        // Only a screen whose every control was tried can be said to have no way back.
        if (!visited_.count(s.key) || cutShort_.count(s.key)) continue;
        report("no way back", page, s.chain, "no control leads back and no tab bar shows", s.path);
    }
    gPath[0] = 0;
}

}  // namespace platform
