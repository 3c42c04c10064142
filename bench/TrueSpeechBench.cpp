// Speed, memory and quality of our TrueSpeech encoder next to FFmpeg's G.723.1 and GSM 06.10
// encoders, all decoded by FFmpeg, on the codec2-examples speech. Prints a table and the bars.

#include "audio/SpeechQuality.h"
#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechStream.h"
#include "bench/PeerCodec.h"
#include "tests/unit/TrueSpeechTestSpeech.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Thread CPU time, so that other work on a shared machine does not count against either codec.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct OurRun {
    std::vector<uint8_t> bytes;
    double seconds = 0;
};

OurRun encodeOurs(const std::vector<int16_t>& samples)
{
    OurRun run;
    truespeech::TrueSpeechStream stream;
    run.bytes.reserve(samples.size() / 7);
    const double start = cpuSeconds();
    stream.convert(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2, run.bytes);
    stream.flush(run.bytes);
    run.seconds = cpuSeconds() - start;
    return run;
}

void printRow(const char* name, const std::vector<int16_t>& reference,
              const std::vector<int16_t>& decoded)
{
    const int lag = speechquality::findAlignment(reference, decoded, 200);
    const auto f = speechquality::measure(reference, decoded, lag);
    std::printf("  %-22s %7.2f %9.2f %7.2f %5d\n", name, f.snrDb, f.segmentalSnrDb,
                f.logSpectralDistanceDb, lag);
}

// The figures of the TrueSpeech encoder; returns false when the test speech is missing.
bool reportTrueSpeech()
{
    std::string error;
    const std::vector<int16_t> corpus = truespeechtest::loadCorpus(error);
    if (corpus.empty()) {
        std::fprintf(stderr, "parlowin_bench: %s\n", error.c_str());
        return false;
    }
    const double audioSeconds = corpus.size() / 8000.0;
    const double blocks = double(corpus.size()) / truespeech::kSamplesPerFrame;
    std::printf("corpus: %zu samples (%.1f s) of codec2-examples speech\n\n", corpus.size(),
                audioSeconds);

    // Speed: best of several runs each, ours and G.723.1 alternating in the same process.
    constexpr int kRuns = 5;
    double ours = 1e30;
    double g723 = 1e30;
    OurRun lastRun;
    PeerCodecResult g723Result;
    for (int i = 0; i < kRuns; ++i) {
        lastRun = encodeOurs(corpus);
        ours = std::min(ours, lastRun.seconds);
        g723Result = runPeerCodec("g723_1", 6300, corpus);
        if (g723Result.available)
            g723 = std::min(g723, g723Result.encodeSeconds);
    }
    std::printf("speed (one core, best of %d)\n", kRuns);
    std::printf("  %-22s %8.0f x real time %8.1f us per 240-sample block\n", "ours (TrueSpeech)",
                audioSeconds / ours, ours * 1e6 / blocks);
    if (g723Result.available) {
        std::printf("  %-22s %8.0f x real time %8.1f us per 240 samples\n", "FFmpeg g723_1",
                    audioSeconds / g723, g723 * 1e6 / blocks);
        std::printf("  ours is %.1f times as fast as g723_1\n", g723 / ours);
    } else {
        std::printf("  FFmpeg g723_1: %s\n", g723Result.error.c_str());
    }
    std::printf("\nmemory per stream: %zu bytes (object, no heap); scratch per thread: 16 KB\n\n",
                sizeof(truespeech::TrueSpeechStream));

    truespeech::FfmpegTrueSpeechDecoder judge;
    std::vector<int16_t> decoded;
    if (!judge.isOpen() || !judge.decode(lastRun.bytes.data(), lastRun.bytes.size(), decoded)) {
        std::fprintf(stderr, "parlowin_bench: FFmpeg cannot decode TrueSpeech\n");
        return false;
    }
    std::printf("quality, decoded by FFmpeg   SNR dB  segSNR dB  LSD dB  lag\n");
    printRow("ours (TrueSpeech 8.5k)", corpus, decoded);
    if (g723Result.available)
        printRow("G.723.1 6.3k (FFmpeg)", corpus, g723Result.decoded);
    const PeerCodecResult gsm = runPeerCodec("libgsm_ms", 0, corpus);
    if (gsm.available)
        printRow("GSM 06.10 (libgsm_ms)", corpus, gsm.decoded);
    else
        std::printf("  GSM 06.10: %s\n", gsm.error.c_str());

    // Silence in, silence out.
    const std::vector<int16_t> silence(80000, 0);
    const OurRun quiet = encodeOurs(silence);
    truespeech::FfmpegTrueSpeechDecoder quietJudge;
    std::vector<int16_t> quietOut;
    if (!quietJudge.decode(quiet.bytes.data(), quiet.bytes.size(), quietOut)) {
        std::printf("\nsilence in: FFmpeg could not decode it\n\n");
        return false;
    }
    int peak = 0;
    for (int16_t s : quietOut)
        peak = std::max(peak, std::abs(int(s)));
    std::printf("\nsilence in: decoded peak %d LSB\n\n", peak);
    return true;
}

} // namespace

// The one main of parlowin_bench: the TrueSpeech report, then every registered benchmark.
int main(int argc, char** argv)
{
    const bool reported = reportTrueSpeech();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return reported ? 0 : 1;
}
