// The crawler's check that a tap right after a panel or popup closes is not swallowed: a user
// who closes a panel (the chat of a room, a menu, an alert) and then taps a control that the
// screen showed before the panel opened expects that control to act at once. The crawler tries
// each control from a fresh state, so without this check it never meets a tap that lands on
// something else (a bar slid away and not brought back, an overlay left in place) or that does
// nothing the first time (a gesture or keyboard state left behind).
//
// How: for every screen visited, the crawler notes its tap targets and which of them acted.
// When an action on a screen reached from a parent takes the window back to the parent's page
// and leaves no control the parent did not have (the panel's controls are gone), the action
// closed what the parent opened. The crawler then taps one control of the parent that acted
// there — one that is now gone from its place first, as a user tapping where it was would —
// and reports a "swallowed tap" when the tap reached something else or changed nothing.
#include <algorithm>
#include <map>
#include <set>

#include "platform/render/RecordingGraphicsContext.h"
#include "platform/testing/Crawler.h"
#include "platform/testing/LayoutCheck.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

bool inList(const View* v) {
    for (const View* a = v; a; a = a->superviewPtr())
        if (dynamic_cast<const TableViewCell*>(a) || dynamic_cast<const CollectionViewCell*>(a))
            return true;
    return false;
}

// What the window shows now, by the view that drew it: one hash of each view's drawing.
std::map<const void*, uint64_t> drawing(Window& w) {
    RecordingGraphicsContext g;
    w.paint(g);
    std::map<const void*, uint64_t> out;
    for (const DrawOp& op : g.ops()) {
        uint64_t& h = out[op.owner];
        if (!h) h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        mix(uint64_t(op.kind));
        for (double d : {op.bounds.x(), op.bounds.y(), op.bounds.width(), op.bounds.height(),
                         op.color.r, op.color.g, op.color.b, op.color.a, op.alpha})
            mix(uint64_t(int64_t(d * 2)));
        mix(std::hash<std::string>()(op.text));
        mix(std::hash<std::string>()(op.imageName));
        mix(std::hash<const void*>()(op.image));
    }
    return out;
}

// The drawing without the views that change by themselves (clocks, tickers, live charts).
std::multiset<uint64_t> still(const std::map<const void*, uint64_t>& drawn,
                              const std::set<const void*>& moving) {
    std::multiset<uint64_t> out;
    for (const auto& [owner, h] : drawn)
        if (!moving.count(owner)) out.insert(h);
    return out;
}

bool drawsSomething(const View& v, const std::map<const void*, uint64_t>& drawn) {
    if (drawn.count(&v)) return true;
    for (const auto& sub : v.subviews())
        if (drawsSomething(*sub, drawn)) return true;
    return false;
}

}  // namespace

void Crawler::noteControls(const Screen& s, const std::vector<Target>& todo) {
    SeenScreen& seen = seen_[s.index];
    seen.taps.clear();
    for (const Target& t : todo)
        if (t.kind == Target::Kind::Tap && !inList(t.view.get()))
            seen.taps.push_back({t.key, t.page, t.at});
}

void Crawler::noteLive(const Screen& s, const std::string& key) {
    seen_[s.index].live.insert(key);
}

void Crawler::closeWithOpener(const Screen& s, const std::set<const void*>& moving) {
    if (s.parent < 0 || s.path.empty() || s.path.back().kind != Target::Kind::Tap) return;
    if (closeProbes_ >= options_.maxCloseProbes || actions_ >= options_.maxActions) return;
    const Step& opener = s.path.back();
    if (!restore(s)) return;
    for (const Target& t : targets(window())) {
        if (t.key != opener.key || t.kind != Target::Kind::Tap) continue;
        ++actions_;
        const Step step{t.kind, t.key, t.page + ": " + t.key};
        std::vector<Step> path = s.path;
        path.push_back(step);
        act(t);
        settle();
        checkTapAfterClose(s, step, path, moving);
        return;
    }
}

void Crawler::checkTapAfterClose(const Screen& s, const Step& closer, const std::vector<Step>& path,
                                 const std::set<const void*>& moving) {
    if (s.parent < 0 || s.path.empty() || closeProbes_ >= options_.maxCloseProbes) return;
    const Screen& parent = queue_[size_t(s.parent)];
    auto before = seen_.find(parent.index);
    auto opened = seen_.find(s.index);
    if (before == seen_.end() || opened == seen_.end()) return;
    // Back on the parent's page, with nothing the parent did not have, and without the
    // controls that came with what was opened: it closed.
    if (chainOf(window()) != parent.chain) return;
    // What stands for a moment only (a toast, an animation) goes first.
    UiDriver(window_).advance(3);
    settle();
    if (chainOf(window()) != parent.chain) return;
    std::set<std::string> parentKeys, now;
    for (const SeenControl& c : before->second.taps) parentKeys.insert(c.key);
    const std::vector<Target> current = targets(window());
    const auto drawn = drawing(window());
    for (const Target& t : current) {
        if (t.kind != Target::Kind::Tap || inList(t.view.get())) continue;
        now.insert(t.key);
        // Something new that shows: what was opened led somewhere else. (A control that shows
        // nothing, a layer left over the screen, is what this check is after.)
        if (!parentKeys.count(t.key) && drawsSomething(*t.view, drawn)) return;
    }
    bool panelHadOwn = false;
    for (const SeenControl& c : opened->second.taps) {
        if (parentKeys.count(c.key)) continue;
        panelHadOwn = true;
        if (now.count(c.key)) return;  // the panel is still there
    }
    if (!panelHadOwn) return;

    // A control of the parent that acted there, other than the opener and the closer; one
    // that is no longer where it was first.
    const SeenControl* probe = nullptr;
    for (const SeenControl& c : before->second.taps) {
        if (!before->second.live.count(c.key) || c.key == closer.key ||
            c.key == s.path.back().key || (options_.skip && options_.skip(c.page, c.key)))
            continue;
        if (!probe || (now.count(probe->key) && !now.count(c.key))) probe = &c;
    }
    if (!probe) return;
    ++closeProbes_;

    // Where the tap lands, and what it changes.
    auto hit = window().hitTest(probe->at);
    bool reached = false;
    for (const Target& t : current)
        if (t.key == probe->key && hit && (hit == t.view || hit->isDescendantOf(t.view.get())))
            reached = true;
    const auto drawnBefore = drawing(window());
    const std::string chainBefore = chainOf(window());
    const auto responderBefore = Responder::currentFirstResponder();
    const size_t activityBefore = hooks_.activity ? hooks_.activity() : 0;
    UiDriver(window_).tapAt(probe->at);
    settle();
    bool changed = chainOf(window()) != chainBefore ||
                   Responder::currentFirstResponder() != responderBefore ||
                   (hooks_.activity && hooks_.activity() != activityBefore);
    if (!changed) changed = still(drawnBefore, moving) != still(drawing(window()), moving);
    if (!changed && hooks_.awaitActivity) changed = hooks_.awaitActivity(activityBefore);
    if (reached && changed) return;

    std::vector<Step> steps = path;
    steps.push_back({Target::Kind::Tap, probe->key, probe->page + ": " + probe->key});
    std::string where = "nothing";
    if (hit)
        where = viewTypeName(*hit) +
                (hit->displayText().empty() ? std::string() : " \"" + hit->displayText() + "\"");
    report("swallowed tap", probe->page, probe->key,
           "right after \"" + closer.text + "\" closed what \"" + s.path.back().text +
               "\" opened, " +
               (reached ? std::string("the tap changed nothing (it acts on a fresh screen)")
                        : "the tap where it was reached " + where + " instead"),
           steps);
}

}  // namespace platform
