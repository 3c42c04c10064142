// Speed and quality of our TrueSpeech encoder next to FFmpeg's G.723.1 and GSM 06.10 encoders,
// all decoded by FFmpeg, on a corpus made at run time (bench/SpeechCorpus.h). Prints a table per
// file and the means, then the speed of each encoder on the whole corpus.

#include "audio/ShortTimeIntelligibility.h"
#include "audio/SpeechQuality.h"
#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechStream.h"
#include "bench/PeerCodec.h"
#include "bench/SpeechCorpus.h"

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

// A new stream for each call, so no state carries over from one file to the next. Without the
// flush, samples still held for an unfinished block would be missing from the end.
OurRun encodeOurs(const std::vector<int16_t>& samples)
{
    OurRun run;
    truespeech::TrueSpeechStream stream;
    // Reserved before the clock starts, so growing the vector is not timed as encoding. 8000
    // samples reserve 1142 bytes, while 8.5 kbit/s needs about 1067 for that second.
    run.bytes.reserve(samples.size() / 7);
    const double start = cpuSeconds();
    stream.convert(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2, run.bytes);
    stream.flush(run.bytes);
    run.seconds = cpuSeconds() - start;
    return run;
}

// The values index kCodecNames and the per-codec arrays below, so names and enumerators must keep
// the same order; kCodecs is their number and stays last.
enum Codec { Ours, G723, Gsm, kCodecs };
const char* const kCodecNames[kCodecs] = {"ours 8.5k", "G.723.1 6.3k", "GSM 06.10"};

struct Score {
    double snr = 0;
    double segSnr = 0;
    double lsd = 0;
    double stoi = 0;
    int lag = 0;
};

// The lag is found first and given to both measurements, so all figures compare the same samples.
// Without it a codec's delay would be scored as distortion.
Score score(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded)
{
    Score s;
    s.lag = speechquality::findAlignment(reference, decoded, 200);
    const auto f = speechquality::measure(reference, decoded, s.lag);
    s.snr = f.snrDb;
    s.segSnr = f.segmentalSnrDb;
    s.lsd = f.logSpectralDistanceDb;
    s.stoi = speechquality::stoi8k(reference, decoded, s.lag);
    return s;
}

void printScore(const char* file, const char* codec, const Score& s)
{
    std::printf("%-32s %-13s %6.2f %7.2f %6.2f %6.3f %4d\n", file, codec, s.snr, s.segSnr, s.lsd,
                s.stoi, s.lag);
}

// Decoded output of each codec for one file; false when a peer or the judge is missing.
bool codeAll(const std::vector<int16_t>& samples, std::vector<int16_t> (&decoded)[kCodecs],
             std::string& error)
{
    const OurRun ours = encodeOurs(samples);
    truespeech::FfmpegTrueSpeechDecoder judge;
    // The decoder is asked to decode only if it opened. Its output is what gets scored, so a
    // failure here leaves nothing to compare.
    if (!judge.isOpen() || !judge.decode(ours.bytes.data(), ours.bytes.size(), decoded[Ours])) {
        error = "FFmpeg cannot decode TrueSpeech";
        return false;
    }
    const PeerCodecResult g723 = runPeerCodec("g723_1", 6300, samples);
    const PeerCodecResult gsm = runPeerCodec("libgsm_ms", 0, samples);
    // Both peers have run by now, so the message can carry the errors of both; one of them may be
    // blank.
    if (!g723.available || !gsm.available) {
        error = "FFmpeg peer codec: " + g723.error + " " + gsm.error;
        return false;
    }
    decoded[G723] = g723.decoded;
    decoded[Gsm] = gsm.decoded;
    return true;
}

void reportSpeed(const std::vector<CorpusFile>& corpus)
{
    // Best of several runs of the whole corpus, the three encoders alternating in one process.
    constexpr int kRuns = 5;
    // Larger than a real total, so the first run replaces it.
    double best[kCodecs] = {1e30, 1e30, 1e30};
    size_t samples = 0;
    for (const CorpusFile& file : corpus)
        samples += file.samples.size();
    for (int run = 0; run < kRuns; ++run) {
        // Summed over the whole corpus within one run. The best is then picked per codec from
        // complete runs, not put together from the fastest single files.
        double total[kCodecs] = {};
        for (const CorpusFile& file : corpus) {
            total[Ours] += encodeOurs(file.samples).seconds;
            total[G723] += runPeerCodec("g723_1", 6300, file.samples).encodeSeconds;
            total[Gsm] += runPeerCodec("libgsm_ms", 0, file.samples).encodeSeconds;
        }
        for (int c = 0; c < kCodecs; ++c)
            best[c] = std::min(best[c], total[c]);
    }
    const double audioSeconds = double(samples) / 8000;
    std::printf("\nencoder speed (thread CPU time, one core, best of %d runs of the corpus)\n",
                kRuns);
    for (int c = 0; c < kCodecs; ++c) {
        // For example, 60 s of audio encoded in 0.03 s is 2000 times real time, 15 us for each 30
        // ms, and four lines take 400 / 2000 = 0.2 % of a core.
        const double realTime = audioSeconds / best[c];
        std::printf("  %-13s %7.0f x real time  %6.1f us per 30 ms  four lines: %5.2f %% of a "
                    "core\n",
                    kCodecNames[c], realTime, best[c] * 1e6 / (audioSeconds / 0.03),
                    400.0 / realTime);
    }
    // Times are divided peer by ours, so a figure above 1 means ours is faster.
    std::printf("  ours is %.2f times as fast as G.723.1 and %.2f times as fast as GSM 06.10\n",
                best[G723] / best[Ours], best[Gsm] / best[Ours]);
}

// The figures of the TrueSpeech encoder; returns false when the corpus or a codec is missing.
bool reportTrueSpeech()
{
    std::string error;
    const std::vector<CorpusFile> corpus = makeSpeechCorpus(error);
    // An empty corpus is the failure signal, and `error` then holds the reason.
    if (corpus.empty()) {
        std::fprintf(stderr, "parlowin_bench: %s\n", error.c_str());
        return false;
    }
    double seconds = 0;
    for (const CorpusFile& file : corpus)
        seconds += file.samples.size() / 8000.0;
    std::printf("corpus: %zu files, %.1f s, telephone band, -30 to -10 dBFS active level\n\n",
                corpus.size(), seconds);
    std::printf("%-32s %-13s %6s %7s %6s %6s %4s\n", "file (level dBFS)", "codec", "SNR", "segSNR",
                "LSD", "STOI", "lag");

    Score sum[kCodecs];
    int lsdWins = 0;
    double smallestLead = 1e30;
    for (const CorpusFile& file : corpus) {
        // Declared inside the loop so that each file starts with empty outputs.
        std::vector<int16_t> decoded[kCodecs];
        if (!codeAll(file.samples, decoded, error)) {
            std::fprintf(stderr, "parlowin_bench: %s\n", error.c_str());
            return false;
        }
        Score s[kCodecs];
        const std::string label = file.name + " (" + std::to_string(int(file.levelDbfs)) + ")";
        for (int c = 0; c < kCodecs; ++c) {
            s[c] = score(file.samples, decoded[c]);
            // The file label is printed on the first codec's row only, and the rows below leave
            // that column blank.
            printScore(c == 0 ? label.c_str() : "", kCodecNames[c], s[c]);
            sum[c].snr += s[c].snr;
            sum[c].segSnr += s[c].segSnr;
            sum[c].lsd += s[c].lsd;
            sum[c].stoi += s[c].stoi;
        }
        // Adds 1 or 0. A lower distance is better, and a tie counts for ours.
        lsdWins += s[Ours].lsd <= s[G723].lsd;
        // Measured against whichever peer is better on this file: 9 dB against 7 and 8 is a lead
        // of 1. It turns negative where ours is behind, and the minimum keeps the worst file.
        smallestLead =
            std::min(smallestLead, s[Ours].segSnr - std::max(s[G723].segSnr, s[Gsm].segSnr));
    }
    // Each file weighs the same in the means, whatever its length.
    const double n = double(corpus.size());
    for (int c = 0; c < kCodecs; ++c) {
        const Score mean{sum[c].snr / n, sum[c].segSnr / n, sum[c].lsd / n, sum[c].stoi / n, 0};
        std::printf("%-32s %-13s %6.2f %7.2f %6.2f %6.3f\n", c == 0 ? "mean" : "", kCodecNames[c],
                    mean.snr, mean.segSnr, mean.lsd, mean.stoi);
    }
    std::printf("\nours at or under G.723.1's LSD on %d of %zu files; smallest segSNR lead over "
                "the better peer %.2f dB\n",
                lsdWins, corpus.size(), smallestLead);

    reportSpeed(corpus);
    std::printf("\nmemory per stream: %zu bytes (object, no heap); scratch per thread: 35 KB\n",
                sizeof(truespeech::TrueSpeechStream));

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
    // Widened to int before abs, so -32768 gives 32768, which 16 bits cannot hold.
    for (int16_t s : quietOut)
        peak = std::max(peak, std::abs(int(s)));
    std::printf("silence in: decoded peak %d LSB\n\n", peak);
    return true;
}

} // namespace

// The one main of parlowin_bench: the TrueSpeech report, then every registered benchmark.
int main(int argc, char** argv)
{
    // Runs before the library reads its arguments, so the report is printed whatever filter is
    // given. A failed report does not stop the benchmarks; it only turns the exit code into 1.
    const bool reported = reportTrueSpeech();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return reported ? 0 : 1;
}
