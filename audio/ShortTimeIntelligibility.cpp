#include "audio/ShortTimeIntelligibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

namespace speechquality {

namespace {

// The constants of the method, as the paper sets them.
constexpr int kRateHz = 10000;
constexpr int kFrame = 256; // Hann window support, 25.6 ms
constexpr int kHop = kFrame / 2;
constexpr int kFft = 512;
constexpr int kBands = 15;              // one-third octaves ...
constexpr double kLowestCentreHz = 150; // ... from 150 Hz to about 3.8 kHz
constexpr int kSegmentFrames = 30;      // 384 ms: the span of one intermediate correlation
constexpr double kLowerSdrDb = -15;     // clipping bound of the normalised processed envelope
constexpr double kDynamicRangeDb = 40;  // frames this far below the loudest count as silence
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

using Complex = std::complex<double>;

struct Tables {
    std::array<double, kFrame> window{};
    std::array<Complex, kFft / 2> twiddle{};
    std::array<int, kBands> firstBin{};
    std::array<int, kBands> endBin{}; // one past the last

    Tables()
    {
        const double pi = std::acos(-1.0);
        // The symmetric Hann window without its zero end points (MATLAB's hanning(256)).
        for (int n = 0; n < kFrame; ++n)
            window[n] = 0.5 - 0.5 * std::cos(2 * pi * (n + 1) / (kFrame + 1));
        for (int k = 0; k < kFft / 2; ++k)
            twiddle[k] = std::polar(1.0, -2 * pi * k / kFft);
        // Band edges at the geometric means of neighbouring centres, each moved to the nearest
        // bin; a band takes the bins from its lower edge up to, not including, its upper edge.
        auto nearestBin = [](double hz) {
            int best = 0;
            double bestDistance = std::numeric_limits<double>::max();
            for (int k = 0; k <= kFft / 2; ++k) {
                const double distance = std::abs(double(k) * kRateHz / kFft - hz);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = k;
                }
            }
            return best;
        };
        for (int b = 0; b < kBands; ++b) {
            firstBin[b] = nearestBin(kLowestCentreHz * std::pow(2.0, (2.0 * b - 1) / 6));
            endBin[b] = nearestBin(kLowestCentreHz * std::pow(2.0, (2.0 * b + 1) / 6));
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

void fft(std::array<Complex, kFft>& a, const Tables& t)
{
    for (int i = 1, j = 0; i < kFft; ++i) {
        int bit = kFft >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (int length = 2; length <= kFft; length <<= 1) {
        const int stride = kFft / length;
        for (int start = 0; start < kFft; start += length) {
            for (int k = 0; k < length / 2; ++k) {
                const Complex w = t.twiddle[k * stride] * a[start + k + length / 2];
                a[start + k + length / 2] = a[start + k] - w;
                a[start + k] += w;
            }
        }
    }
}

// Frames start every hop while a whole frame and at least one more sample fit, as in the
// reference implementation.
int frameCount(size_t length)
{
    return length > size_t(kFrame) ? int((length - kFrame - 1) / kHop) + 1 : 0;
}

// Drops the frames of both signals where the clean one is more than 40 dB below its loudest
// frame, and joins what is left by windowed overlap-add.
void removeSilentFrames(const std::vector<double>& x, const std::vector<double>& y,
                        std::vector<double>& xOut, std::vector<double>& yOut)
{
    const Tables& t = tables();
    const int frames = frameCount(x.size());
    std::vector<double> energyDb(size_t(frames), 0.0);
    double loudest = -std::numeric_limits<double>::max();
    for (int f = 0; f < frames; ++f) {
        double sum = 0;
        for (int n = 0; n < kFrame; ++n) {
            const double v = t.window[n] * x[size_t(f * kHop + n)];
            sum += v * v;
        }
        energyDb[size_t(f)] = 20 * std::log10(std::sqrt(sum) + kEpsilon);
        loudest = std::max(loudest, energyDb[size_t(f)]);
    }
    int kept = 0;
    for (int f = 0; f < frames; ++f)
        kept += energyDb[size_t(f)] > loudest - kDynamicRangeDb;
    const size_t length = kept ? size_t((kept - 1) * kHop + kFrame) : 0;
    xOut.assign(length, 0.0);
    yOut.assign(length, 0.0);
    int out = 0;
    for (int f = 0; f < frames; ++f) {
        if (!(energyDb[size_t(f)] > loudest - kDynamicRangeDb))
            continue;
        for (int n = 0; n < kFrame; ++n) {
            xOut[size_t(out * kHop + n)] += t.window[n] * x[size_t(f * kHop + n)];
            yOut[size_t(out * kHop + n)] += t.window[n] * y[size_t(f * kHop + n)];
        }
        ++out;
    }
}

// Third-octave band magnitudes per frame: bands[frame * kBands + band].
std::vector<double> bandEnvelopes(const std::vector<double>& x)
{
    const Tables& t = tables();
    const int frames = frameCount(x.size());
    std::vector<double> bands(size_t(frames) * kBands);
    std::array<Complex, kFft> a;
    for (int f = 0; f < frames; ++f) {
        for (int n = 0; n < kFrame; ++n)
            a[n] = t.window[n] * x[size_t(f * kHop + n)];
        std::fill(a.begin() + kFrame, a.end(), Complex());
        fft(a, t);
        for (int b = 0; b < kBands; ++b) {
            double power = 0;
            for (int k = t.firstBin[b]; k < t.endBin[b]; ++k)
                power += std::norm(a[k]);
            bands[size_t(f) * kBands + b] = std::sqrt(power);
        }
    }
    return bands;
}

double besselI0(double x)
{
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

double stoi10k(const std::vector<double>& clean, const std::vector<double>& processed)
{
    const size_t length = std::min(clean.size(), processed.size());
    std::vector<double> x(clean.begin(), clean.begin() + long(length));
    std::vector<double> y(processed.begin(), processed.begin() + long(length));
    std::vector<double> xs;
    std::vector<double> ys;
    removeSilentFrames(x, y, xs, ys);
    const std::vector<double> xb = bandEnvelopes(xs);
    const std::vector<double> yb = bandEnvelopes(ys);
    const int frames = int(xb.size() / kBands);
    if (frames < kSegmentFrames)
        return 1e-5;

    const double clip = 1 + std::pow(10.0, -kLowerSdrDb / 20);
    double sum = 0;
    int count = 0;
    for (int end = kSegmentFrames; end <= frames; ++end) {
        const int first = end - kSegmentFrames;
        for (int b = 0; b < kBands; ++b) {
            double xv[kSegmentFrames];
            double yv[kSegmentFrames];
            double xNorm = 0;
            double yNorm = 0;
            for (int i = 0; i < kSegmentFrames; ++i) {
                xv[i] = xb[size_t(first + i) * kBands + b];
                yv[i] = yb[size_t(first + i) * kBands + b];
                xNorm += xv[i] * xv[i];
                yNorm += yv[i] * yv[i];
            }
            // Scale the processed envelope to the clean one's energy, then bound how far it may
            // rise above the clean one, so one loud artefact cannot dominate the correlation.
            const double scale = std::sqrt(xNorm) / (std::sqrt(yNorm) + kEpsilon);
            double xMean = 0;
            double yMean = 0;
            for (int i = 0; i < kSegmentFrames; ++i) {
                yv[i] = std::min(yv[i] * scale, xv[i] * clip);
                xMean += xv[i];
                yMean += yv[i];
            }
            xMean /= kSegmentFrames;
            yMean /= kSegmentFrames;
            double xx = 0;
            double yy = 0;
            double xy = 0;
            for (int i = 0; i < kSegmentFrames; ++i) {
                const double xc = xv[i] - xMean;
                const double yc = yv[i] - yMean;
                xx += xc * xc;
                yy += yc * yc;
                xy += xc * yc;
            }
            sum += xy / ((std::sqrt(xx) + kEpsilon) * (std::sqrt(yy) + kEpsilon));
            ++count;
        }
    }
    return sum / count;
}

std::vector<double> resample8kTo10k(const std::vector<double>& x)
{
    constexpr int kUp = 5;
    constexpr int kDown = 4;
    // 24 input samples either side, cut-off at the input's Nyquist frequency.
    constexpr int kHalfTaps = 24 * kUp;
    constexpr double kBeta = 6.0;
    static const std::array<double, 2 * kHalfTaps + 1> kernel = [] {
        std::array<double, 2 * kHalfTaps + 1> h{};
        const double pi = std::acos(-1.0);
        for (int d = -kHalfTaps; d <= kHalfTaps; ++d) {
            const double arg = pi * d / kUp;
            const double sinc = d == 0 ? 1.0 : std::sin(arg) / arg;
            const double r = double(d) / kHalfTaps;
            h[size_t(d + kHalfTaps)] =
                sinc * besselI0(kBeta * std::sqrt(1 - r * r)) / besselI0(kBeta);
        }
        return h;
    }();
    const size_t outLength = (x.size() * kUp + kDown - 1) / kDown;
    std::vector<double> y(outLength, 0.0);
    for (size_t m = 0; m < outLength; ++m) {
        const long t = long(m) * kDown; // position at 40 kHz
        double acc = 0;
        double gain = 0;
        const long first = std::max(0L, (t - kHalfTaps + kUp - 1) / kUp);
        const long last = std::min(long(x.size()) - 1, (t + kHalfTaps) / kUp);
        for (long n = first; n <= last; ++n) {
            const double h = kernel[size_t(t - n * kUp + kHalfTaps)];
            acc += x[size_t(n)] * h;
        }
        // Each output phase sees every fifth tap; their sum is its gain at DC.
        for (long d = (t % kUp) - kHalfTaps / kUp * kUp; d <= kHalfTaps; d += kUp) {
            if (d >= -kHalfTaps)
                gain += kernel[size_t(d + kHalfTaps)];
        }
        y[m] = acc / gain;
    }
    return y;
}

double stoi8k(const std::vector<int16_t>& clean, const std::vector<int16_t>& processed, int lag)
{
    const long length =
        std::min<long>(long(clean.size()), long(processed.size()) - std::max(lag, 0));
    if (length <= 0)
        return 1e-5;
    std::vector<double> x(static_cast<size_t>(length));
    std::vector<double> y(static_cast<size_t>(length));
    for (long n = 0; n < length; ++n) {
        x[size_t(n)] = clean[size_t(n)];
        const long p = n + lag;
        y[size_t(n)] = p >= 0 && p < long(processed.size()) ? processed[size_t(p)] : 0.0;
    }
    return stoi10k(resample8kTo10k(x), resample8kTo10k(y));
}

} // namespace speechquality
