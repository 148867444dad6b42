#include "liveaudio/client/G722_1Mlt.h"

#include <cmath>

namespace g722_1 {
namespace {

constexpr int kN = kFrameSize;  // 320 coefficients
constexpr int kM = kN / 2;      // 160-point complex FFT

struct Cpx {
    float re;
    float im;
};

inline Cpx Mul(Cpx a, Cpx b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Cpx Add(Cpx a, Cpx b) {
    return {a.re + b.re, a.im + b.im};
}
inline Cpx Sub(Cpx a, Cpx b) {
    return {a.re - b.re, a.im - b.im};
}

// 160 = 2 x 2 x 2 x 2 x 2 x 5: pairs of (radix, remaining length).
constexpr int kFactors[] = {2, 80, 2, 40, 2, 20, 2, 10, 2, 5, 5, 1};

struct Tables {
    Cpx twiddle[kM];       // exp(-2 pi i k / 160)
    Cpx pre[kM];           // exp(-i pi (n + 1/4) / 320)
    Cpx post[kM];          // exp(-i pi k / 320)
    float window[2 * kN];  // sin(pi (n + 1/2) / 640)
    float scale;

    Tables() {
        const double pi = std::acos(-1.0);
        for (int k = 0; k < kM; ++k) {
            twiddle[k] = {float(std::cos(-2 * pi * k / kM)), float(std::sin(-2 * pi * k / kM))};
            pre[k] = {float(std::cos(-pi * (k + 0.25) / kN)),
                      float(std::sin(-pi * (k + 0.25) / kN))};
            post[k] = {float(std::cos(-pi * k / kN)), float(std::sin(-pi * k / kN))};
        }
        for (int n = 0; n < 2 * kN; ++n) {
            window[n] = float(std::sin(pi * (n + 0.5) / (2 * kN)));
        }
        scale = float(std::sqrt(2.0 / kN));
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

void Butterfly2(Cpx* out, int fstride, int m, const Cpx* tw) {
    for (int k = 0; k < m; ++k) {
        const Cpx t = Mul(out[m + k], tw[k * fstride]);
        out[m + k] = Sub(out[k], t);
        out[k] = Add(out[k], t);
    }
}

void ButterflyGeneric(Cpx* out, int fstride, int m, int p, const Cpx* tw) {
    Cpx scratch[5];
    for (int u = 0; u < m; ++u) {
        for (int q = 0, k = u; q < p; ++q, k += m) {
            scratch[q] = out[k];
        }
        for (int q1 = 0, k = u; q1 < p; ++q1, k += m) {
            int twIndex = 0;
            Cpx sum = scratch[0];
            for (int q = 1; q < p; ++q) {
                twIndex += fstride * k;
                twIndex %= kM;
                sum = Add(sum, Mul(scratch[q], tw[twIndex]));
            }
            out[k] = sum;
        }
    }
}

// Mixed-radix decimation in time (input read with a stride, output in order).
void FftWork(Cpx* out, const Cpx* in, int fstride, const int* factors, const Cpx* tw) {
    const int p = factors[0];
    const int m = factors[1];
    Cpx* const begin = out;
    Cpx* const end = out + p * m;
    if (m == 1) {
        for (; out != end; ++out, in += fstride) {
            *out = *in;
        }
    } else {
        for (; out != end; out += m, in += fstride) {
            FftWork(out, in, fstride * p, factors + 2, tw);
        }
    }
    if (p == 2) {
        Butterfly2(begin, fstride, m, tw);
    } else {
        ButterflyGeneric(begin, fstride, m, p, tw);
    }
}

}  // namespace

void DctIv(float* data) {
    const Tables& t = T();
    Cpx z[kM];
    Cpx spectrum[kM];
    for (int n = 0; n < kM; ++n) {
        z[n] = Mul({data[2 * n], data[kN - 1 - 2 * n]}, t.pre[n]);
    }
    FftWork(spectrum, z, 1, kFactors, t.twiddle);
    for (int k = 0; k < kM; ++k) {
        const Cpx y = Mul(spectrum[k], t.post[k]);
        data[2 * k] = y.re * t.scale;
        data[kN - 1 - 2 * k] = -y.im * t.scale;
    }
}

void MltForward(float* history, const float* frame, float* coefs) {
    const float* w = T().window;
    // Fold the windowed 640 samples [a b c d] into 320: (-c_r - d, a - b_r).
    constexpr int h = kN / 2;
    for (int n = 0; n < h; ++n) {
        const float a = history[n] * w[n];
        const float br = history[kN - 1 - n] * w[kN - 1 - n];
        const float cr = frame[h - 1 - n] * w[kN + h - 1 - n];
        const float d = frame[h + n] * w[kN + h + n];
        coefs[n] = -cr - d;
        coefs[h + n] = a - br;
    }
    for (int n = 0; n < kN; ++n) {
        history[n] = frame[n];
    }
    DctIv(coefs);
}

void MltInverse(const float* coefs, float* oldHalf, float* samples) {
    const float* w = T().window;
    float u[kN];
    for (int n = 0; n < kN; ++n) {
        u[n] = coefs[n];
    }
    DctIv(u);
    // Unfolded frame: [u2, -u2_r, -u1_r, -u1]; the first half overlaps the
    // previous frame's second half (kept as its u1).
    constexpr int h = kN / 2;
    for (int n = 0; n < h; ++n) {
        samples[n] = w[n] * u[h + n] - w[kN + n] * oldHalf[h - 1 - n];
        samples[h + n] = -w[h + n] * u[kN - 1 - n] - w[kN + h + n] * oldHalf[n];
    }
    for (int n = 0; n < h; ++n) {
        oldHalf[n] = u[n];
    }
}

}  // namespace g722_1
