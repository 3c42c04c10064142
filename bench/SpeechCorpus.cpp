/*
 * Builds the test speech by running espeak-ng and sox as shell commands and reading raw samples
 * from their output. Synthetic and recorded clips are each scaled to a level of their own, while
 * the turns of the conversation stay unscaled until they are mixed, where near and far get
 * different gains. Failures travel as empty or short sample vectors up to makeSpeechCorpus, which
 * turns the first one into an error text and returns no corpus. Nothing is cached, so each call
 * runs the tools again.
 */
#include "bench/SpeechCorpus.h"

#include "tests/unit/TrueSpeechTestSpeech.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

// sox resamples to 8 kHz and band-limits with a linear-phase filter; "-t raw" out is s16le.
constexpr const char* kToTelephoneBand =
    " -t raw -r 8000 -e signed -b 16 -c 1 - sinc 300-3400 2>/dev/null";

// The exit status is not looked at and a failing command simply yields few or no samples, so
// callers judge by the length. The command goes through the shell, so names put into it must be
// plain words.
std::vector<int16_t> readCommand(const std::string& command)
{
    std::vector<int16_t> samples;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return samples;
    uint8_t buffer[8192];
    size_t got = 0;
    // Bytes are gathered first and paired afterwards, because a read may end in the middle of a
    // sample.
    std::vector<uint8_t> bytes;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // Low byte first: 0x18 and 0xFC make 0xFC18, which is -1000. An odd byte at the end is
    // dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
    return samples;
}

// The text goes through a temporary file so no quoting of it is needed.
std::vector<int16_t> speak(const std::string& voice, int wordsPerMinute, const std::string& text)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "parlowin-corpus-XXXXXX").string();
    // mkstemp replaces the XXXXXX in place, so after it `pattern` itself holds the real path and
    // can go into the command below.
    char* path = pattern.data();
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    // A short write counts as failure, since the voice would otherwise speak only part of the
    // text.
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    std::vector<int16_t> samples;
    if (written)
        samples = readCommand("espeak-ng -v " + voice + " -s " + std::to_string(wordsPerMinute) +
                              " -f '" + pattern + "' --stdout 2>/dev/null | sox -D -t wav -" +
                              kToTelephoneBand);
    // Can go now: readCommand has read to the end of the output and waited for the command in
    // pclose.
    unlink(path);
    return samples;
}

std::vector<int16_t> recorded(const std::string& name)
{
    // Opened only to see whether it exists, so a missing recording gives an empty result without
    // starting sox. The file has no header, which is why the command spells out its format.
    const std::string path = (truespeechtest::codec2RawFolder() / (name + ".raw")).string();
    if (FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        return {};
    return readCommand("sox -D -t raw -r 8000 -e signed -b 16 -c 1 '" + path + "'" +
                       kToTelephoneBand);
}

// RMS over the 20 ms blocks within 30 dB of the loudest one: pauses do not lower the level.
double activeRms(const std::vector<int16_t>& x)
{
    // 160 samples are 20 ms at 8 kHz. A shorter rest at the end is ignored, and input under one
    // block gives 0.
    constexpr size_t kBlock = 160;
    std::vector<double> power;
    for (size_t start = 0; start + kBlock <= x.size(); start += kBlock) {
        double sum = 0;
        for (size_t n = start; n < start + kBlock; ++n)
            sum += double(x[n]) * x[n];
        power.push_back(sum / kBlock);
    }
    if (power.empty())
        return 0;
    const double loudest = *std::max_element(power.begin(), power.end());
    double sum = 0;
    int count = 0;
    for (double p : power) {
        // A thousandth of the power is 30 dB down. If the loudest block has an RMS of 1000, a
        // block at 32 counts and one at 31 does not. The loudest block passes its own test, so
        // `count` is at least 1 even for silence.
        if (p >= loudest * 1e-3) {
            sum += p;
            ++count;
        }
    }
    return std::sqrt(sum / count);
}

std::vector<int16_t> atLevel(const std::vector<double>& x, double gain)
{
    std::vector<int16_t> out(x.size());
    // Clamped before rounding, so a peak of 40000 becomes 32767 and does not wrap to a negative
    // sample.
    for (size_t n = 0; n < x.size(); ++n)
        out[n] = int16_t(std::lround(std::clamp(x[n] * gain, -32768.0, 32767.0)));
    return out;
}

std::vector<int16_t> toLevel(const std::vector<int16_t>& x, double levelDbfs)
{
    const double rms = activeRms(x);
    // At -20 dBFS the target RMS is 3276.8, so speech with an active RMS of 1638.4 gets a gain of
    // 2. Input without measurable level becomes all zeros, avoiding a division by zero.
    const double gain = rms > 0 ? 32768.0 * std::pow(10.0, levelDbfs / 20) / rms : 0;
    return atLevel(std::vector<double>(x.begin(), x.end()), gain);
}

// Two talkers taking turns as on a phone call: one near and loud, one far and quiet, short
// gaps, a brief overlap where one breaks in, and a faint line hiss under everything.
std::vector<int16_t> conversation(const std::vector<std::vector<int16_t>>& nearTurns,
                                  const std::vector<std::vector<int16_t>>& farTurns)
{
    // Mixed in floating point, so overlapping talkers add up freely and clipping is decided once,
    // at the end.
    std::vector<double> mix;
    size_t cursor = 0;
    // In samples at 8 kHz: 300, 150, 500, 0, 400 and 200 ms, used in turn.
    const size_t gaps[] = {2400, 1200, 4000, 0, 3200, 1600};
    // Even steps take the near talker and odd ones the far talker, so step 3 is the second far
    // turn. When one list is shorter, its missing turns are skipped.
    for (size_t t = 0; t < std::max(nearTurns.size(), farTurns.size()) * 2; ++t) {
        const bool isNear = t % 2 == 0;
        const auto& turns = isNear ? nearTurns : farTurns;
        if (t / 2 >= turns.size())
            continue;
        const auto& turn = turns[t / 2];
        // Needs a turn with sound in it, as its active RMS is the divisor. The 14 dB between the
        // talkers makes the near one about five times as large.
        const double gain = std::pow(10.0, (isNear ? -14.0 : -28.0) / 20) * 32768 / activeRms(turn);
        // A zero gap means this turn starts 400 ms before the previous one ends.
        const size_t gap = gaps[t % std::size(gaps)];
        // With the previous turn ending at 50000, a zero gap starts this one at 46800. The check
        // on 3200 keeps the unsigned subtraction from wrapping.
        const size_t start = gap == 0 && cursor > 3200 ? cursor - 3200 : cursor + gap;
        // Grows only: a short overlapping turn that ends inside the previous one must not cut the
        // mix.
        mix.resize(std::max(mix.size(), start + turn.size()), 0.0);
        for (size_t n = 0; n < turn.size(); ++n)
            mix[start + n] += gain * turn[n];
        cursor = start + turn.size();
    }
    mix.resize(mix.size() + 2400, 0.0);
    uint32_t seed = 12345;
    for (double& v : mix) {
        // A fixed seed gives the same hiss on each run, so results stay comparable. The
        // multiplication wraps at 32 bits on purpose, and the next line uses the upper 24 bits,
        // the better ones in such a generator, for a value between -3 and 3.
        seed = seed * 1664525u + 1013904223u;
        v += 3.0 * (double(seed >> 8) / double(1u << 23) - 1.0); // about -80 dBFS
    }
    return atLevel(mix, 1.0);
}

const char* const kEnglishA = "The birch canoe slid on the smooth planks. Glue the sheet to the "
                              "dark blue background. It's easy to tell the depth of a well. "
                              "These days a chicken leg is a rare dish.";
const char* const kEnglishB = "Rice is often served in round bowls. The juice of lemons makes "
                              "fine punch. The box was thrown beside the parked truck. Four hours "
                              "of steady work faced us.";
const char* const kEnglishC = "A large size in stockings is hard to sell. The boy was there when "
                              "the sun rose. A rod is used to catch pink salmon.";
const char* const kMandarinA = "今天天气很好，我们去公园散步吧。请在听到提示音后留言，"
                               "我会尽快给您回电话。明天上午九点在会议室开会。";
const char* const kMandarinB = "这个星期六是我妈妈的生日，我想给她买一束花。"
                               "火车站离这里不远，走路大概十五分钟就到了。";

} // namespace

std::vector<CorpusFile> makeSpeechCorpus(std::string& error)
{
    struct Spoken {
        const char* name;
        const char* voice;
        int wordsPerMinute;
        const char* text;
        double levelDbfs;
    };
    const Spoken spoken[] = {
        {"en-us male", "en-us+m3", 160, kEnglishA, -16},
        {"en-gb female", "en-gb+f3", 150, kEnglishB, -24},
        {"en-us female fast", "en-us+f4", 200, kEnglishC, -10},
        {"cmn male", "cmn", 150, kMandarinA, -20},
        {"cmn female", "cmn+f2", 140, kMandarinB, -30},
    };
    struct Recorded {
        const char* name;
        const char* file;
        double levelDbfs;
    };
    const Recorded recordings[] = {
        {"codec2 male (morig)", "morig", -13},
        {"codec2 female (forig)", "forig", -27},
        {"codec2 male (hts)", "hts", -18},
        {"codec2 female (kristoff)", "kristoff", -22},
    };

    std::vector<CorpusFile> corpus;
    for (const Spoken& s : spoken) {
        const std::vector<int16_t> speech = speak(s.voice, s.wordsPerMinute, s.text);
        // Less than one second of sound is taken as a failed command.
        if (speech.size() < 8000) {
            error = std::string("espeak-ng or sox made no speech for voice ") + s.voice;
            return {};
        }
        corpus.push_back({s.name, s.levelDbfs, toLevel(speech, s.levelDbfs)});
    }
    for (const Recorded& r : recordings) {
        const std::vector<int16_t> speech = recorded(r.file);
        if (speech.size() < 8000) {
            error = std::string("no codec2-examples speech ") + r.file +
                    " (install codec2-examples or set PARLOWIN_CODEC2_RAW)";
            return {};
        }
        corpus.push_back({r.name, r.levelDbfs, toLevel(speech, r.levelDbfs)});
    }
    // Played alternately, near first. The zero gap falls on the second far turn, hts1a, which thus
    // breaks into the end of the Mandarin question.
    const std::vector<std::vector<int16_t>> nearTurns = {
        recorded("mmt1"), speak("cmn+f2", 160, "喂，你好，请问王经理在吗？"), recorded("hts2a")};
    const std::vector<std::vector<int16_t>> farTurns = {
        speak("en-us+f2", 170, "Hello? Sorry, the line is very bad, could you say that again?"),
        recorded("hts1a"), speak("en-gb+m2", 150, "Yes, yes. I will call you back tomorrow.")};
    for (const auto& turn : nearTurns)
        if (turn.empty()) {
            error = "a conversation turn could not be made";
            return {};
        }
    for (const auto& turn : farTurns)
        if (turn.empty()) {
            error = "a conversation turn could not be made";
            return {};
        }
    // The level given is the near talker's; conversation() has already set both.
    corpus.push_back({"conversation (-14/-28)", -14, conversation(nearTurns, farTurns)});
    return corpus;
}
