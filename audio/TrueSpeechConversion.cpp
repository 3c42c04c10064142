/*
 * Picks a codec driver id once for the whole process, then runs one encoder stream per line on the
 * strength of it. FindTrueSpeechDriver() has to run before a line is opened, because opening
 * copies the chosen id into the line's state. After that a line goes through open, any number of
 * conversions, and close. Line numbers are checked by at(), which throws for one outside the
 * table.
 */
#include "audio/TrueSpeechConversion.h"

#include "base/MessageBox.h"

#include <algorithm>

namespace truespeechconversion {

namespace {

int g_trueSpeechDriverId = 0;

void showCode(const char* text, int32_t code)
{
    ShowMessage(QString::fromLatin1(text) + QString::number(code));
}

} // namespace

QStringList DriverShortNames()
{
    return {QStringLiteral("Parlowin TrueSpeech")};
}

bool DriverEnumCallback(int driverId, const QStringList& shortNames)
{
    // Ids count from 1 and the list from 0, so id 1 reads entry 0. value() gives an empty name for
    // an id outside the list, which matches nothing.
    const QString name = shortNames.value(driverId - 1).toUpper();
    if (name.contains(QLatin1String("TRUESPEECH"))) {
        g_trueSpeechDriverId = driverId;
        return false;
    }
    return true;
}

void FindTrueSpeechDriver(const QStringList& shortNames)
{
    // Enumeration over an in-process list cannot fail, so "Acm Driver Enum Error" never shows.
    g_trueSpeechDriverId = 0;
    // Stops at the first match, so a later TrueSpeech driver cannot replace an earlier one.
    for (int id = 1; id <= shortNames.size(); ++id) {
        if (!DriverEnumCallback(id, shortNames))
            break;
    }
}

void FindTrueSpeechDriver()
{
    FindTrueSpeechDriver(DriverShortNames());
}

int TrueSpeechDriverId()
{
    return g_trueSpeechDriverId;
}

} // namespace truespeechconversion

using namespace truespeechconversion;

void TrueSpeechConversion::OpenTrueSpeechStream(int line)
{
    LineState& s = m_lines.at(size_t(line));
    s.acmDriver = TrueSpeechDriverId();
    if (s.acmDriver == 0)
        showCode("TrueSpeech Driver Open  Error: ", kInvalidHandle);
    // The stream open is attempted in any case, as the original did.
    if (s.acmDriver == 0) {
        // Dropping any earlier stream makes later conversions on this line report failure instead
        // of encoding.
        s.acmStream.reset();
        showCode("Stream Open Error: ", kNotPossible);
        return;
    }
    // A new stream replaces one still open, so no encoder state carries over from the previous
    // recording.
    s.acmStream = std::make_unique<truespeech::TrueSpeechStream>();
}

int32_t TrueSpeechConversion::ConvertCaptureBuffer(int line, const char* pcm, uint32_t byteCount,
                                                   std::vector<uint8_t>& output)
{
    LineState& s = m_lines.at(size_t(line));
    // Done before the stream check, so the caller gets a zeroed block even when the conversion
    // fails.
    output.assign(kOutputBlockBytes, 0);
    if (!s.acmStream) {
        ShowMessage(QStringLiteral("ACM Convert Failed"));
        return kConvertFailed;
    }
    s.scratch.clear();
    // A null buffer is converted as zero bytes, whatever byteCount says.
    s.acmStream->convert(reinterpret_cast<const uint8_t*>(pcm), pcm ? byteCount : 0, s.scratch);
    if (s.scratch.size() > output.size())
        output.resize(s.scratch.size(), 0);
    std::copy(s.scratch.begin(), s.scratch.end(), output.begin());
    // The used length, not output.size(): 41 blocks return 1312, and the other 688 of the 2000
    // bytes are zero padding.
    return int32_t(s.scratch.size());
}

void TrueSpeechConversion::CloseTrueSpeechStream(int line)
{
    LineState& s = m_lines.at(size_t(line));
    if (!s.acmStream)
        showCode("Stram Close Error: ", kInvalidHandle);
    s.acmStream.reset();
    // Checked apart from the stream, so closing a line that was never opened shows both messages.
    if (s.acmDriver == 0)
        showCode("Driver Close Error: ", kInvalidHandle);
    s.acmDriver = 0;
}

bool TrueSpeechConversion::isStreamOpen(int line) const
{
    return m_lines.at(size_t(line)).acmStream != nullptr;
}
