/*
 * Builds paths on the source directory compiled in as a macro, so the working directory does not
 * matter.
 */
#include "tests/support/DemoFiles.h"

#include "audio/AudioFileDecoder.h"

QString DemoFile(const char* name)
{
    return QStringLiteral(PARLOWIN_SOURCE_DIR "/demo/") + QLatin1String(name);
}

QByteArray ScenarioDemoFile(const char* name)
{
    return '"' + DemoFile(name).toUtf8() + '"';
}

std::vector<std::int16_t> LoopedDemoSpeech(int seconds)
{
    const auto speech = DecodeToPcm8kMono(DemoFile("caller-speech.wav"));
    // With no samples to append, the loop below would never end.
    if (!speech || speech.value().empty())
        return {};
    const std::size_t length = static_cast<std::size_t>(seconds) * 8000u;
    std::vector<std::int16_t> pcm;
    while (pcm.size() < length)
        pcm.insert(pcm.end(), speech.value().begin(), speech.value().end());
    // Whole copies overshoot: 3 s of speech for 10 s makes 12 s, cut to 80000 samples.
    pcm.resize(length);
    return pcm;
}
