/*
 * Finds view changes that were not marked for repainting, by comparing a surface that receives
 * only a window's changes with a fresh one painted in full. The first check of a window or size
 * just fills the kept surface, so differences can show from the second call on. A difference is
 * logged, counted and returned as one line naming the area and the views there.
 */
#include "platform/testing/DamageCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/render/Surface.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

constexpr double kScale = 2.0;
constexpr int kTolerance = 32;  // per colour component, of 255
// Shared by all instances; grows by one for each check that finds a difference, however many
// pixels differ.
int gMismatches = 0;

// The views whose window rect meets r (points), front-most last, described briefly.
std::string viewsAt(Window& w, const Rect& r) {
    std::vector<std::string> names;
    std::function<void(View&)> walk = [&](View& v) {
        // Returning here leaves out the whole hidden subtree, while a visible view outside r is
        // still walked, as its subviews may meet r.
        if (v.isHidden()) return;
        if (&v != &w && v.frameInWindow().intersects(r)) {
            std::string n = v.className();
            if (!v.displayText().empty()) n += " \"" + v.displayText().substr(0, 24) + "\"";
            if (v.tag() != 0) n += " #" + std::to_string(v.tag());
            names.push_back(n);
        }
        for (auto& s : v.subviews()) walk(*s);
    };
    walk(w);
    std::ostringstream out;
    // With 9 names this starts at 3 and lists the last six; the size test keeps the unsigned
    // subtraction from wrapping.
    const size_t from = names.size() > 6 ? names.size() - 6 : 0;
    for (size_t i = from; i < names.size(); ++i) out << (i > from ? ", " : "") << names[i];
    return out.str();
}

}  // namespace

DamageCheck::DamageCheck() = default;
DamageCheck::~DamageCheck() = default;

bool DamageCheck::enabledByEnvironment() {
    // Unset, empty and "0" mean off; any other value, even "false", means on.
    const char* v = std::getenv("FL_CHECK_DAMAGE");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

int DamageCheck::mismatches() {
    return gMismatches;
}

std::vector<std::string> DamageCheck::check(Window& window) {
    std::vector<std::string> problems;
    const Size size = window.bounds().size;
    const int pw = int(std::lround(size.width * kScale)),
              ph = int(std::lround(size.height * kScale));
    if (pw <= 0 || ph <= 0) return problems;
    if (!kept_ || window_ != &window || kept_->pixelWidth() != pw || kept_->pixelHeight() != ph) {
        kept_ = std::make_unique<Surface>(pw, ph, kScale);
        window_ = &window;
        (void)window.paintChanges(*kept_, true);
        return problems;
    }
    (void)window.paintChanges(*kept_);
    Surface whole(pw, ph, kScale);
    {
        auto g = whole.context();
        g->setUsesKeptDrawings(false);  // what every view draws now, not what it kept
        window.paint(*g);
    }
    // The bounding box of the differing pixels. Text drawn under another clip may come out a
    // shade apart at its faintest edge pixels; what a missed mark leaves differs far more.
    int x0 = pw, y0 = ph, x1 = -1, y1 = -1;
    for (int y = 0; y < ph; ++y) {
        const uint8_t* a = kept_->data() + y * kept_->stride();
        const uint8_t* b = whole.data() + y * whole.stride();
        // Walks bytes, four to a pixel, so byte 43 belongs to pixel column 10.
        for (int x = 0; x < pw * 4; ++x) {
            if (std::abs(int(a[x]) - int(b[x])) > kTolerance) {
                x0 = std::min(x0, x / 4);
                x1 = std::max(x1, x / 4);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 >= 0) {
        // Both ends are inclusive, hence the + 1: columns 20 to 29 give x 10 and width 5 in
        // points.
        const Rect r{x0 / kScale, y0 / kScale, (x1 - x0 + 1) / kScale, (y1 - y0 + 1) / kScale};
        std::ostringstream line;
        line << "damage check: unmarked change at (" << r.x() << ", " << r.y() << ", " << r.width()
             << " x " << r.height() << "): " << viewsAt(window, r);
        // After reporting, the kept surface is repainted with the full flag, so the next check
        // does not report the same miss again.
        problems.push_back(line.str());
        ++gMismatches;
        log(problems.back());
        (void)window.paintChanges(*kept_, true);
    }
    return problems;
}

}  // namespace platform
