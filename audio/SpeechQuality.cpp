/*
 * Measures how far a coded signal strays from its reference, in the waveform and in the spectrum.
 * The alignment search yields a lag, which the caller passes on to the measurement; the two share
 * no state. The measurement makes three passes over the same span: one overall ratio, one averaged
 * over short segments, and one averaged over windowed spectra in dB. The last two skip quiet
 * stretches, judged on the reference alone, and stay at 0 when nothing was loud enough.
 */
#include "audio/SpeechQuality.h"

#include <algorithm>
#include <cmath>

namespace speechquality {

namespace {

constexpr double kActiveRms = 100.0;
constexpr int kSegment = 160;
constexpr int kFftLength = 256;
constexpr int kHop = 128;
// 125 Hz to 3800 Hz at 31.25 Hz per bin: the telephone band, leaving out DC hum and the
// anti-alias slope.
constexpr int kFirstBin = 4;
constexpr int kLastBin = 121;
constexpr double kFloorDb = 50.0;

// Positions before the start or past the end read as silence, so callers can apply a lag of either
// sign without checking bounds.
double sampleAt(const std::vector<int16_t>& x, long n)
{
    return (n >= 0 && n < long(x.size())) ? x[size_t(n)] : 0.0;
}

// Rows below kFirstBin are never filled, so loops over bins must start there.
struct SpectrumTables {
    double window[kFftLength];
    double cosine[kLastBin + 1][kFftLength];
    double sine[kLastBin + 1][kFftLength];

    SpectrumTables()
    {
        const double pi = std::acos(-1.0);
        for (int n = 0; n < kFftLength; ++n)
            window[n] = 0.5 - 0.5 * std::cos(2 * pi * n / kFftLength);
        for (int k = kFirstBin; k <= kLastBin; ++k) {
            for (int n = 0; n < kFftLength; ++n) {
                cosine[k][n] = std::cos(2 * pi * k * n / kFftLength);
                sine[k][n] = std::sin(2 * pi * k * n / kFftLength);
            }
        }
    }
};

// Power spectrum in dB over the measured band, floored relative to its own peak so that bins far
// below the speech do not dominate the distance.
void spectrumDb(const double* frame, const SpectrumTables& t, double* out)
{
    double peak = -1e300;
    for (int k = kFirstBin; k <= kLastBin; ++k) {
        double re = 0;
        double im = 0;
        for (int n = 0; n < kFftLength; ++n) {
            const double v = frame[n] * t.window[n];
            re += v * t.cosine[k][n];
            im += v * t.sine[k][n];
        }
        // The small addend keeps the logarithm finite: a bin with no energy comes out at -100 dB.
        out[k] = 10 * std::log10(re * re + im * im + 1e-10);
        peak = std::max(peak, out[k]);
    }
    // Needs a second pass because the peak is known only after the last bin. With a peak of 90 dB,
    // a bin at 20 dB is raised to 40.
    for (int k = kFirstBin; k <= kLastBin; ++k)
        out[k] = std::max(out[k], peak - kFloorDb);
}

} // namespace

int findAlignment(const std::vector<int16_t>& reference, const std::vector<int16_t>& test,
                  int maxLag)
{
    int best = 0;
    double bestValue = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double acc = 0;
        for (size_t n = 0; n < reference.size(); ++n)
            acc += double(reference[n]) * sampleAt(test, long(n) + lag);
        // The strict comparison keeps the earliest, most negative lag when several tie.
        if (acc > bestValue) {
            bestValue = acc;
            best = lag;
        }
    }
    return best;
}

Figures measure(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int lag)
{
    Figures f;
    f.alignmentLag = lag;
    // A positive lag uses up the start of test: with 1000 samples in each and a lag of 40, 960 are
    // compared.
    const long length = std::min<long>(long(reference.size()), long(test.size()) - lag);
    if (length <= 0)
        return f;

    double signal = 0;
    double noise = 0;
    for (long n = 0; n < length; ++n) {
        const double r = reference[size_t(n)];
        const double e = r - sampleAt(test, n + lag);
        signal += r * r;
        noise += e * e;
    }
    f.snrDb = 10 * std::log10(signal / std::max(noise, 1e-9));

    double segSum = 0;
    int segCount = 0;
    // Only whole segments count: 400 samples give two, and the last 80 are left out.
    for (long start = 0; start + kSegment <= length; start += kSegment) {
        double s = 0;
        double e = 0;
        for (long n = start; n < start + kSegment; ++n) {
            const double r = reference[size_t(n)];
            const double d = r - sampleAt(test, n + lag);
            s += r * r;
            e += d * d;
        }
        if (std::sqrt(s / kSegment) < kActiveRms)
            continue;
        // Clamping before averaging stops one segment from ruling the mean; a segment reproduced
        // exactly counts as 35 dB.
        segSum += std::clamp(10 * std::log10(s / std::max(e, 1e-9)), -10.0, 35.0);
        ++segCount;
    }
    f.segmentalSnrDb = segCount ? segSum / segCount : 0;

    // Static because the tables take about 500 KB, too much for the stack, and are costly to
    // build; the first call that gets here fills them.
    static const SpectrumTables tables;
    double lsdSum = 0;
    int lsdCount = 0;
    double ref[kFftLength];
    double tst[kFftLength];
    double refDb[kLastBin + 1];
    double tstDb[kLastBin + 1];
    for (long start = 0; start + kFftLength <= length; start += kHop) {
        double power = 0;
        for (int n = 0; n < kFftLength; ++n) {
            ref[n] = reference[size_t(start + n)];
            tst[n] = sampleAt(test, start + n + lag);
            power += ref[n] * ref[n];
        }
        if (std::sqrt(power / kFftLength) < kActiveRms)
            continue;
        spectrumDb(ref, tables, refDb);
        spectrumDb(tst, tables, tstDb);
        double acc = 0;
        for (int k = kFirstBin; k <= kLastBin; ++k)
            acc += (refDb[k] - tstDb[k]) * (refDb[k] - tstDb[k]);
        // Root mean square over the 118 bins, so a constant gap of 6 dB gives 6.
        lsdSum += std::sqrt(acc / (kLastBin - kFirstBin + 1));
        ++lsdCount;
    }
    f.logSpectralDistanceDb = lsdCount ? lsdSum / lsdCount : 0;
    return f;
}

} // namespace speechquality
