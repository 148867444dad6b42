// The image picker over an album of 20 camera-sized pictures (4000 x 3000 JPEGs, written at the
// start into a temporary album folder with the project's own JPEG encoder): opening it, its grid
// scrolled for 160 frames (dragged 320 points up and back, 4 points a frame, past the end as a
// finger pulls it, since 20 pictures fill less than a screen; each frame painted whole at 2x,
// 640 x 1136 pixels, as the desktop window shows it), and the resident memory once it is
// closed. Against the way the grid drew before, in the same run: every
// picture of the album decoded whole when the page loads and kept by the library after the
// picker closes, every cell a button holding an image view over the full picture in aspect
// fill, clipped to the cell (the same page in a scroll view of the same size, scrolled the
// same way).
//
// Each side runs in a process of its own (forked after the album is written), three times, in
// turns, so that memory one side has freed is not counted by the other, and each starts from
// the same resting size: taken after a small JPEG was decoded both ways and the page's texts
// drawn, so that it already holds the pages of code and font that both sides touch. Counters
// (picker = today's picker, main = the way before):
//   *_frame_ms, *_frame_max_ms  median and slowest frame while scrolling
//   *_open_ms                   from making the picker to its first frame painted
//   *_open_MB                   resident memory above the resting size with the grid shown
//   *_peak_MB                   the highest resident memory above it, up to the first frame
//   *_after_MB                  resident memory above it after the picker closed
//   frame_main_over_picker, after_main_over_picker  the ratios
// The run fails when the picker's thumbnails are not its cells' size in pixels (150 x 150),
// when a thumbnail was made more than once, when opening it took a full picture's pixels
// (48 MB; its thumbnails must come from the pictures decoded at a reduced scale), or when the
// memory did not come back after it closed (more than 8 MB above the resting size).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/ProcessStatus.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 20;
constexpr int kPictureWidth = 4000;
constexpr int kPictureHeight = 3000;
constexpr int kRounds = 3;
constexpr double kStep = 4;          // points a frame
constexpr double kDragHeight = 320;  // how far the grid is dragged up, and back
constexpr double kAfterLimitMB = 8;
constexpr double kFullPictureMB = double(kPictureWidth) * kPictureHeight * 4 / (1 << 20);

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A photograph-like picture: soft colour gradients, a few discs and fine grain (so that it
// compresses as a camera's picture does, a few megabytes at quality 92), different for each n.
std::vector<uint8_t> cameraPicture(int n) {
    Bitmap bm;
    bm.width = kPictureWidth;
    bm.height = kPictureHeight;
    bm.pixels.resize(size_t(bm.width) * size_t(bm.height));
    uint32_t seed = 2166136261u ^ uint32_t(n * 16777619);
    for (int y = 0; y < bm.height; ++y) {
        for (int x = 0; x < bm.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const int dx = x - (600 + n * 150), dy = y - (800 + (n % 5) * 400);
            const bool disc = dx * dx + dy * dy < 500 * 500;
            auto channel = [&](int v) { return uint32_t(std::clamp(v + grain, 0, 255)); };
            const uint32_t r = channel(disc ? 230 : (x * 255 / bm.width + n * 11) % 256);
            const uint32_t g = channel(disc ? 60 : (y * 255 / bm.height + n * 23) % 256);
            const uint32_t b = channel(((x + y) * 255 / (bm.width + bm.height) + n * 37) % 256);
            bm.pixels[size_t(y) * size_t(bm.width) + size_t(x)] =
                0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    return Image::fromBitmap(std::move(bm))->encodeJpeg(92);
}

// The album folder of a data directory kept for the whole run, written once.
struct Album {
    TestDataDir dataDir;
    bool ok = true;
    size_t bytes = 0;
    Album() {
        const std::string folder = Paths::join(Paths::documents(), "PhotoAlbum");
        std::filesystem::create_directories(folder);
        for (int i = 0; i < kPictures && ok; ++i) {
            const auto jpeg = cameraPicture(i);
            bytes += jpeg.size();
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i + 1);
            ok = !jpeg.empty() &&
                 Files::writeAtomically(Paths::join(folder, name), Bytes(jpeg.begin(), jpeg.end()))
                     .isOk();
        }
    }
};

Album& album() {
    static Album a;
    return a;
}

// ---- The way before (the anchor) ----

// The library as it was: the album's pictures decoded whole, kept until the next opening.
std::vector<ImagePtr>& mainLibrary() {
    static std::vector<ImagePtr> items;
    return items;
}

// The album page as it was, in a scroll view: every cell a button over the full picture.
class MainAlbumPage : public ViewController {
  public:
    void loadView() override {
        scroll_ = std::make_shared<ScrollView>(Screen::main().bounds());
        scroll_->setBackgroundColor(Color::white());
        scroll_->alwaysBounceVertical = true;
        setView(scroll_);
    }
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        setTitle("相机胶卷");
        auto cancel = std::make_shared<Button>(Rect{0, 0, 50, 30});
        cancel->setTitle("取消");
        cancel->setTitleColor(Color::rgb(0, 122, 255));
        navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(cancel);
        auto& items = mainLibrary();
        items.clear();
        std::vector<std::filesystem::path> files;
        for (const auto& e :
             std::filesystem::directory_iterator(Paths::join(Paths::documents(), "PhotoAlbum")))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files)
            if (auto image = Image::fromFile(f.string())) items.push_back(image);
        constexpr double kThumb = 75, kGap = 4;
        for (size_t i = 0; i < items.size(); ++i) {
            const double x = kGap + double(i % 4) * (kThumb + kGap);
            const double y = kGap + double(i / 4) * (kThumb + kGap);
            auto cell = std::make_shared<Button>(Rect{x, y, kThumb, kThumb});
            auto thumb = std::make_shared<ImageView>(Rect{0, 0, kThumb, kThumb});
            thumb->setContentMode(ContentMode::ScaleAspectFill);
            thumb->setClipsToBounds(true);
            thumb->setImage(items[i]);
            cell->addSubview(thumb);
            cell->setBackgroundColor(Color::lightGray());
            scroll_->addSubview(cell);
        }
        scroll_->setContentSize({320, kGap + double((items.size() + 3) / 4) * (kThumb + kGap)});
    }
    const std::shared_ptr<ScrollView>& scroll() const { return scroll_; }

  private:
    std::shared_ptr<ScrollView> scroll_;
};

// ---- One side in a process of its own ----

struct Measured {
    int ok = 0;
    char why[160] = {};
    double openMs = 0;
    double openMB = 0;
    double peakMB = 0;
    double afterMB = 0;
    int frames = 0;
    double frameMs[2 * int(kDragHeight / kStep)] = {};
};

Measured measureSide(bool picker) {
    Measured m;
    UiTestScope scope;
    Window& window = scope.window();
    auto root = std::make_shared<ViewController>();
    scope.show(root);
    Surface surface(640, 1136, 2.0);
    auto ctx = surface.context();
    // Warm: the code both sides run (the JPEG decoder, the filters) and the texts they show,
    // so that the resting size already holds the pages of code and font they touch.
    {
        const auto jpeg = Image::withColor(Color::red(), {64, 48})->encodeJpeg(90);
        const std::string warm = Paths::join(Paths::documents(), "warm.jpg");
        if (Files::writeAtomically(warm, Bytes(jpeg.begin(), jpeg.end())).isOk()) {
            (void)Image::fromFile(warm);
            (void)Image::fromFileFilling(warm, 30, 30, 2);
        }
        auto label = std::make_shared<Label>(Rect{0, 100, 320, 40});
        label->setText("相机胶卷 取消");
        root->view()->addSubview(label);
    }
    window.paint(*ctx);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long rest = bench::statusKb("VmRSS:");

    // Open, and the first frame.
    const auto start = Clock::now();
    std::shared_ptr<ImagePickerController> open;
    std::shared_ptr<ScrollView> grid;
    if (picker) {
        open = std::make_shared<ImagePickerController>();
        root->presentViewController(open, false);
        window.layoutIfNeeded();
        grid = std::dynamic_pointer_cast<ScrollView>(open->topViewController()->view());
    } else {
        auto page = std::make_shared<MainAlbumPage>();
        root->presentViewController(std::make_shared<NavigationController>(page), false);
        window.layoutIfNeeded();
        grid = page->scroll();
    }
    surface.clear(Color::black());
    window.paint(*ctx);
    m.openMs = msSince(start);
    m.openMB = double(bench::statusKb("VmRSS:") - rest) / 1024;
    m.peakMB = double(bench::statusKb("VmHWM:") - rest) / 1024;
    if (!grid) {
        std::snprintf(m.why, sizeof m.why, "no grid on the page");
        return m;
    }

    // Scrolling: 320 points up and back, every frame painted whole.
    constexpr int kUp = int(kDragHeight / kStep);
    for (int i = 0; i < 2 * kUp; ++i) {
        const double y = i < kUp ? (i + 1) * kStep : kDragHeight - (i + 1 - kUp) * kStep;
        const auto frame = Clock::now();
        grid->setContentOffset({0, y});
        window.layoutIfNeeded();
        surface.clear(Color::black());
        window.paint(*ctx);
        benchmark::DoNotOptimize(surface.data());
        m.frameMs[m.frames++] = msSince(frame);
    }

    if (picker) {
        // Every picture's thumbnail made once, at its cell's size in pixels.
        const int side = int(ImagePickerController::kThumbnailSide * Screen::main().scale());
        if (open->thumbnailsMade() != size_t(kPictures)) {
            std::snprintf(m.why, sizeof m.why, "%zu thumbnails made for %d pictures",
                          open->thumbnailsMade(), kPictures);
            return m;
        }
        grid->setContentOffset({0, 0});
        window.layoutIfNeeded();
        auto cells = std::dynamic_pointer_cast<CollectionView>(grid)->visibleCells();
        if (cells.size() != size_t(kPictures)) {
            std::snprintf(m.why, sizeof m.why, "%zu cells shown of %d", cells.size(), kPictures);
            return m;
        }
        for (const auto& cell : cells) {
            auto view = UiDriver(scope.windowPtr()).within(cell).findClass<ImageView>();
            const ImagePtr thumb = view ? view->image() : nullptr;
            if (!thumb || thumb->pixelWidth() != side || thumb->pixelHeight() != side) {
                std::snprintf(m.why, sizeof m.why, "a thumbnail of %d x %d pixels in a cell of %d",
                              thumb ? thumb->pixelWidth() : 0, thumb ? thumb->pixelHeight() : 0,
                              side);
                return m;
            }
        }
    }

    // Leaving: the picker closes, and the screen under it is painted again.
    root->dismissViewController(false);
    open.reset();
    grid.reset();
    scope.ui().runUntilIdle();
    window.layoutIfNeeded();
    surface.clear(Color::black());
    window.paint(*ctx);
    m.afterMB = double(bench::statusKb("VmRSS:") - rest) / 1024;
    m.ok = 1;
    return m;
}

// measureSide in a child process.
Measured measureInChild(bool picker) {
    Measured m;
    int fds[2];
    if (pipe(fds) != 0) return m;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Measured mine = measureSide(picker);
        (void)!write(fds[1], &mine, sizeof mine);
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &m, sizeof m) != sizeof m) {
        m = Measured();
        std::snprintf(m.why, sizeof m.why, "the measuring process ended early");
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return m;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t k = v.size() / 2;
    return v.size() % 2 ? v[k] : (v[k - 1] + v[k]) / 2;
}

struct Side {
    std::vector<double> frames, open, openMB, peakMB, afterMB;
    void add(const Measured& m) {
        frames.insert(frames.end(), m.frameMs, m.frameMs + m.frames);
        open.push_back(m.openMs);
        openMB.push_back(m.openMB);
        peakMB.push_back(m.peakMB);
        afterMB.push_back(m.afterMB);
    }
    void report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_frame_ms"] = median(frames);
        state.counters[name + "_frame_max_ms"] = *std::max_element(frames.begin(), frames.end());
        state.counters[name + "_open_ms"] = median(open);
        state.counters[name + "_open_MB"] = median(openMB);
        state.counters[name + "_peak_MB"] = *std::max_element(peakMB.begin(), peakMB.end());
        state.counters[name + "_after_MB"] = *std::max_element(afterMB.begin(), afterMB.end());
    }
};

void BM_PickerAgainstMain(benchmark::State& state) {
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("the album could not be written");
        return;
    }
    Side picker, main;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // In turns, the first side changing each round.
            for (int k = 0; k < 2; ++k) {
                const bool isPicker = (k == 0) == (round % 2 == 0);
                const Measured m = measureInChild(isPicker);
                if (!m.ok) {
                    state.SkipWithError(
                        (std::string(isPicker ? "picker: " : "main: ") + m.why).c_str());
                    return;
                }
                (isPicker ? picker : main).add(m);
            }
        }
    }
    picker.report(state, "picker");
    main.report(state, "main");
    state.counters["album_MB"] = double(a.bytes) / (1 << 20);
    const double pf = median(picker.frames), mf = median(main.frames);
    state.counters["frame_main_over_picker"] = pf > 0 ? mf / pf : 0;
    const double pa =
        std::max(0.1, *std::max_element(picker.afterMB.begin(), picker.afterMB.end()));
    state.counters["after_main_over_picker"] =
        *std::max_element(main.afterMB.begin(), main.afterMB.end()) / pa;
    const double peak = *std::max_element(picker.peakMB.begin(), picker.peakMB.end());
    if (peak >= kFullPictureMB) {
        state.SkipWithError(("opening the picker took " + std::to_string(peak) +
                             " MB: a full picture was decoded for its thumbnails")
                                .c_str());
        return;
    }
    const double after = *std::max_element(picker.afterMB.begin(), picker.afterMB.end());
    if (after > kAfterLimitMB) {
        state.SkipWithError(("the memory did not come back after the picker closed: " +
                             std::to_string(after) + " MB above the resting size")
                                .c_str());
        return;
    }
}
BENCHMARK(BM_PickerAgainstMain)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
