/*
 * Turns a Laplacian model of the transform coefficients into the coder's constant tables. Build
 * cuts each category's magnitude range into bins, takes bin probabilities from Mass and decoded
 * values from Centroid, multiplies the probabilities into vector probabilities and has BuildCode
 * make a prefix code of them. The same code lengths then give the expected bits per region. The
 * result is shared read-only through GetTables, which builds it on first use.
 */
#include "liveaudio/client/G722_1Tables.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <vector>

namespace g722_1 {
namespace {

constexpr float kStep[kCategories] = {0.3536f, 0.5f, 0.7071f, 1.0f,
                                      1.4142f, 2.0f, 2.8284f, 2.8284f};
constexpr float kDeadZone[kCategories] = {0.30f, 0.33f, 0.36f, 0.39f, 0.42f, 0.45f, 0.5f, 0.5f};
constexpr int kMaxBin[kCategories] = {13, 9, 6, 4, 3, 2, 1, 1};
// Each size divides the region's 20 coefficients. With kMaxBin it also sets the alphabet: category
// 3 has (4 + 1)^4 = 625 vectors, the largest here, which must fit the 640 entries of PrefixCode.
constexpr int kVectorSize[kCategories] = {2, 2, 2, 4, 4, 5, 5, 1};
constexpr float kNoise[kCategories] = {0, 0, 0, 0, 0, 0.176777f, 0.25f, 0.707107f};

// Huffman code lengths of the given probabilities (all > 0), then canonical codes.
void BuildCode(const std::vector<double>& p, PrefixCode& code) {
    const int n = int(p.size());
    code.symbols = n;
    struct Node {
        double weight;
        int id;
    };
    // Turns the max-heap into a min-heap. Equal weights are ordered by id, so the tree, and with
    // it every code length, does not depend on how the heap arranges ties.
    auto cmp = [](const Node& a, const Node& b) {
        return a.weight > b.weight || (a.weight == b.weight && a.id > b.id);
    };
    std::priority_queue<Node, std::vector<Node>, decltype(cmp)> queue(cmp);
    // Leaves are 0 to n - 1 and merged nodes follow from n, at most 2n - 1 nodes in all. The root
    // keeps -1, which ends the walk up in the length loop.
    std::vector<int> parent(2 * n, -1);
    for (int i = 0; i < n; ++i) {
        queue.push({p[i], i});
    }
    int next = n;
    while (queue.size() > 1) {
        const Node a = queue.top();
        queue.pop();
        const Node b = queue.top();
        queue.pop();
        parent[a.id] = next;
        parent[b.id] = next;
        queue.push({a.weight + b.weight, next++});
    }
    for (int i = 0; i < n; ++i) {
        int len = 0;
        for (int j = i; parent[j] >= 0; j = parent[j]) {
            ++len;
        }
        // A lone symbol is its own root with depth 0, yet still needs one bit.
        code.length[i] = uint8_t(std::max(len, 1));
        code.maxLength = std::max(code.maxLength, int(code.length[i]));
    }
    // Canonical: by length, then symbol.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return code.length[a] < code.length[b]; });
    uint32_t value = 0;
    int prevLen = code.length[order[0]];
    for (int i = 0; i < n; ++i) {
        const int s = order[i];
        const int len = code.length[s];
        if (i > 0) {
            // The next code is one more than the last, widened with zeros when the length grows.
            // Lengths 1, 2, 3, 3 give 0, 10, 110, 111: (0 + 1) << 1 = 2, (2 + 1) << 1 = 6, then 7.
            value = (value + 1) << (len - prevLen);
        }
        prevLen = len;
        code.code[s] = value;
        code.sorted[i] = uint16_t(s);
        if (code.count[len] == 0) {
            code.firstCode[len] = value;
            code.firstIndex[len] = i;
        }
        ++code.count[len];
    }
}

// Probability that |x| / rms of a unit-variance Laplacian falls in [a, b).
double Mass(double a, double b) {
    const double scale = 1.0 / std::sqrt(2.0);
    const double ea = std::exp(-a / scale);
    const double eb = std::isinf(b) ? 0.0 : std::exp(-b / scale);
    return ea - eb;
}

// Mean of |x| / rms over [a, b) under the same model.
double Centroid(double a, double b) {
    const double s = 1.0 / std::sqrt(2.0);
    if (std::isinf(b)) {
        // An exponential tail has no memory, so its mean lies s beyond wherever it starts.
        return a + s;
    }
    const double ea = std::exp(-a / s);
    const double eb = std::exp(-b / s);
    return s + (a * ea - b * eb) / (ea - eb);
}

Tables* Build() {
    auto* t = new Tables();
    for (int i = kMinPowerIndex; i <= kMaxPowerIndex; ++i) {
        // Each index step is a factor of sqrt(2), about 3 dB; index -8 gives 2^1 = 2.
        t->rms[i - kMinPowerIndex] = float(std::pow(2.0, (i + 10) / 2.0));
    }
    // Region power differences: most often a small fall from region to region.
    std::vector<double> pd;
    for (int d = kDiffMin; d <= kDiffMax; ++d) {
        pd.push_back(std::exp(-0.45 * std::abs(d + 1)) + 1e-4);
    }
    BuildCode(pd, t->powerCode);

    for (int c = 0; c < kCategories; ++c) {
        CategoryInfo& info = t->category[c];
        info.step = kStep[c];
        info.deadZone = kDeadZone[c];
        info.maxBin = kMaxBin[c];
        info.vectorSize = kVectorSize[c];
        info.vectors = kRegionSize / kVectorSize[c];
        info.noise = kNoise[c];
        std::vector<double> bin(info.maxBin + 1);
        for (int k = 0; k <= info.maxBin; ++k) {
            // The bins meet without gaps, so their masses sum to one. Category 3 (step 1, dead
            // zone 0.39) puts [0, 0.61) in bin 0, [0.61, 1.61) in bin 1 and everything from 3.61
            // up in bin 4.
            const double lo = k == 0 ? 0.0 : (k - info.deadZone) * info.step;
            const double hi = k == info.maxBin ? INFINITY : (k + 1 - info.deadZone) * info.step;
            bin[k] = Mass(lo, hi);
            info.value[k] = k == 0 ? 0.0f : float(Centroid(lo, hi));
        }
        // The noise-only category has no entry in vectorCode, so it must leave before BuildCode.
        if (c == kCategories - 1) {
            t->expectedBits[c] = 0;
            continue;
        }
        // Vector index = digits of the magnitudes, first coefficient most significant.
        const int base = info.maxBin + 1;
        int count = 1;
        for (int i = 0; i < info.vectorSize; ++i) {
            count *= base;
        }
        std::vector<double> pv(count);
        std::vector<int> nonzero(count);
        for (int v = 0; v < count; ++v) {
            double prob = 1.0;
            int rest = v;
            for (int i = 0; i < info.vectorSize; ++i) {
                const int k = rest % base;
                rest /= base;
                prob *= bin[k];
                nonzero[v] += k != 0 ? 1 : 0;
            }
            pv[v] = prob;
        }
        // A floor keeps every code short enough (well under 32 bits).
        std::vector<double> floored(count);
        for (int v = 0; v < count; ++v) {
            floored[v] = 0.99 * pv[v] + 0.01 / count;
        }
        BuildCode(floored, t->vectorCode[c]);
        double bits = 0;
        for (int v = 0; v < count; ++v) {
            // Averaged over the model's own probabilities, not the floored ones. Each nonzero
            // magnitude costs one more bit, its sign.
            bits += pv[v] * (t->vectorCode[c].length[v] + nonzero[v]);
        }
        t->expectedBits[c] = int(std::lround(bits * info.vectors));
    }
    return t;
}

}  // namespace

const Tables& GetTables() {
    // The static's initialisation runs once even when threads race for it. The tables are never
    // freed, so references to them stay valid until the process ends.
    static const Tables* tables = Build();
    return *tables;
}

}  // namespace g722_1
