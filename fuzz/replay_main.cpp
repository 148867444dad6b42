// Runs a fuzz target without the fuzzing engine, for the sanitizer build of the test run:
// every seed input of the target, then a fixed series of mutations of them (bit flips,
// boundary bytes, cuts, repeated and inserted pieces, splices of two seeds), drawn from a
// generator seeded by the program's name, so that every run tries the same inputs. A fault
// stops the program through the sanitizer; the input that caused it is written to the
// crash file first, to be kept as a seed once the fault is mended.
//
//   <program> [--runs N] [--seconds S] [--input-seconds T] [--crash-file PATH] DIR_OR_FILE...
//
// --runs: mutated inputs to try after the seeds (default 2000); --seconds: stop trying
// them after this much time (default 10), so that a slow target stays bounded;
// --input-seconds: one input (a seed or a mutation) that takes longer than this (default 10)
// is a fault: the program stops with it written to the crash file, so that a target whose
// work an input can make endless fails instead of hanging the test run.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

// The input being run, for the crash file.
const Input* g_current = nullptr;
std::string g_crashFile;

void writeCurrent() {
    if (!g_current || g_crashFile.empty()) return;
    const int fd = ::open(g_crashFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    size_t done = 0;
    while (done < g_current->size()) {
        const ssize_t n = ::write(fd, g_current->data() + done, g_current->size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    const char note[] = "fuzz replay: the input that failed was written to the crash file\n";
    (void)!::write(2, note, sizeof note - 1);
}

// The time one input may take, in seconds.
unsigned g_inputSeconds = 10;

// One input ran past its time: written out, and the program ends as a failure (only
// async-signal-safe calls).
void onInputTimeout(int) {
    const char note[] = "fuzz replay: an input ran longer than the time one input may take\n";
    (void)!::write(2, note, sizeof note - 1);
    writeCurrent();
    _exit(70);
}

void run(const Input& input) {
    g_current = &input;
    ::alarm(g_inputSeconds);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ::alarm(0);
    g_current = nullptr;
}

void collect(const std::filesystem::path& path, std::vector<Input>& out) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(path, ec))
            if (e.is_regular_file(ec)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) collect(f, out);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One mutation of `base` (or of base and a second seed, for a splice).
Input mutate(const Input& base, const Input& other, std::mt19937_64& rng) {
    Input out = base;
    auto pick = [&rng](size_t n) { return n == 0 ? 0 : size_t(rng() % n); };
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 7) {
            case 0:  // flip one bit
                if (!out.empty()) out[pick(out.size())] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1: {  // a boundary byte
                static const uint8_t kBytes[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff};
                if (!out.empty()) out[pick(out.size())] = kBytes[rng() % sizeof kBytes];
                break;
            }
            case 2:  // cut the tail
                out.resize(pick(out.size() + 1));
                break;
            case 3: {  // repeat a piece in place
                if (out.empty()) break;
                const size_t at = pick(out.size());
                const size_t len = 1 + pick(std::min<size_t>(out.size() - at, 64));
                Input piece(out.begin() + long(at), out.begin() + long(at + len));
                out.insert(out.begin() + long(at), piece.begin(), piece.end());
                break;
            }
            case 4: {  // insert random bytes
                const size_t at = pick(out.size() + 1);
                const size_t len = 1 + rng() % 8;
                Input bytes(len);
                for (auto& b : bytes) b = uint8_t(rng());
                out.insert(out.begin() + long(at), bytes.begin(), bytes.end());
                break;
            }
            case 5: {  // a 32-bit field made large, small or negative
                if (out.size() < 4) break;
                const size_t at = pick(out.size() - 3);
                static const uint32_t kWords[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0xffff};
                const uint32_t w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
                for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(w >> (24 - 8 * i));
                break;
            }
            default: {  // splice: this seed's head, the other's tail
                const size_t head = pick(out.size() + 1);
                const size_t tail = pick(other.size() + 1);
                out.resize(head);
                out.insert(out.end(), other.begin() + long(tail), other.end());
                break;
            }
        }
    }
    if (out.size() > (1u << 20)) out.resize(1u << 20);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 2000;
    double seconds = 10;
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::atol(argv[++i]);
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--input-seconds" && i + 1 < argc) {
            g_inputSeconds = unsigned(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--crash-file" && i + 1 < argc) {
            g_crashFile = argv[++i];
        } else {
            collect(a, seeds);
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(writeCurrent);
#endif
    struct sigaction timeout {};
    timeout.sa_handler = onInputTimeout;
    sigemptyset(&timeout.sa_mask);
    ::sigaction(SIGALRM, &timeout, nullptr);
    if (seeds.empty()) seeds.emplace_back();  // the empty input at least
    for (const Input& s : seeds) run(s);

    // The same inputs on every run: the generator starts from the program's name.
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    std::mt19937_64 rng(std::hash<std::string>{}(name));
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
    long tried = 0;
    for (; tried < runs && std::chrono::steady_clock::now() < end; ++tried) {
        const Input& base = seeds[size_t(rng() % seeds.size())];
        const Input& other = seeds[size_t(rng() % seeds.size())];
        const Input input = mutate(base, other, rng);
        run(input);
    }
    std::printf("fuzz replay %s: %zu seeds, %ld mutated inputs\n", name.c_str(), seeds.size(),
                tried);
    return 0;
}
