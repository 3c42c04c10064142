#include "audio/DtmfTone.h"

#include "audio/AudioFileDecoder.h"

#include <cmath>
#include <numbers>

namespace {

constexpr char kKeypad[4][5] = {"123A", "456B", "789C", "*0#D"};
constexpr int kRowHz[4] = {697, 770, 852, 941};
constexpr int kColumnHz[4] = {1209, 1336, 1477, 1633};
// Each sine at about -9 dBFS so the pair never clips.
constexpr double kAmplitude = 11000.0;

bool Frequencies(QChar key, int& lowHz, int& highHz)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (key == QLatin1Char(kKeypad[row][column])) {
                lowHz = kRowHz[row];
                highHz = kColumnHz[column];
                return true;
            }
    return false;
}

} // namespace

bool IsDtmfKey(QChar key)
{
    int low = 0, high = 0;
    return Frequencies(key, low, high);
}

void AppendDtmfTone(QChar key, int durationMs, std::vector<std::int16_t>& pcm)
{
    int low = 0, high = 0;
    if (!Frequencies(key, low, high) || durationMs <= 0)
        return;
    const int count = durationMs * kLineSampleRateHz / 1000;
    const double step = 2.0 * std::numbers::pi / kLineSampleRateHz;
    pcm.reserve(pcm.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double v = kAmplitude * (std::sin(step * low * i) + std::sin(step * high * i));
        pcm.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
}
