/*
 * Turns a modem's byte stream into ordered events and prepares what goes the other way. feed()
 * walks the bytes once, with m_data deciding whether a plain byte belongs to a text line or to
 * audio, while a DLE pair is resolved first in both states. An unfinished line, a held DLE and the
 * state itself survive between calls, so reads may be cut anywhere. ClassifyLine() gives finished
 * lines their meaning, and feed() uses it to spot the CONNECT that starts audio.
 */
#include "telephony/modem/V253Stream.h"

namespace v253 {

Reply ClassifyLine(const QByteArray& raw)
{
    const QByteArray line = raw.trimmed();
    struct Entry {
        const char* text;
        Reply reply;
    };
    static const Entry exact[] = {
        {"OK", Reply::Ok},
        {"ERROR", Reply::Error},
        {"CONNECT", Reply::Connect},
        {"VCON", Reply::Vcon},
        {"#VCON", Reply::Vcon},
        {"NO CARRIER", Reply::NoCarrier},
        {"BUSY", Reply::Busy},
        {"NO ANSWER", Reply::NoAnswer},
        {"NO DIALTONE", Reply::NoDialtone},
        {"NO DIAL TONE", Reply::NoDialtone},
        {"RINGING", Reply::Ringing},
        {"RING", Reply::Ring},
    };
    for (const Entry& e : exact)
        if (line == e.text)
            return e.reply;
    // "CONNECT 57600" after a data dial, "RING 1" / "RING A" / "RING;123" for
    // distinctive rings and ISDN adapters.
    if (line.startsWith("CONNECT "))
        return Reply::Connect;
    // A letter counts only as the last character, so "RINGA" is a ring but "RINGER" is not,
    // although its fifth character is E.
    if (line.startsWith("RING") && line.size() > 4) {
        const char next = line.at(4);
        if (next == ' ' || next == ';' || next == ':' || (next >= '1' && next <= '5') ||
            (next >= 'A' && next <= 'E' && line.size() == 5))
            return Reply::Ring;
    }
    return Reply::None;
}

bool IsFinal(Reply reply)
{
    return reply != Reply::None && reply != Reply::Ring && reply != Reply::Ringing;
}

// A change of state drops a half-gathered line but keeps a held DLE, so a pair split across the
// switch still resolves.
void StreamParser::setDataMode(bool on)
{
    if (m_data == on)
        return;
    m_data = on;
    m_line.clear();
}

void StreamParser::reset()
{
    m_data = false;
    m_dataAfterConnect = false;
    m_skipLf = false;
    m_heldDle = false;
    m_line.clear();
    m_audio.clear();
}

// Runs before an event is pushed, so the audio that came first also stands first in the list.
void StreamParser::emitAudio(std::vector<StreamEvent>& out)
{
    if (m_audio.isEmpty())
        return;
    StreamEvent e;
    e.kind = StreamEvent::Kind::Audio;
    e.bytes = std::move(m_audio);
    m_audio.clear();
    out.push_back(std::move(e));
}

// Appends to `out` without clearing it. If one read ends in a DLE and the next begins with
// another, the second call yields a single 0x10 sample.
void StreamParser::feed(const char* data, qsizetype size, std::vector<StreamEvent>& out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (m_heldDle) {
            m_heldDle = false;
            if (m_data && c == kDle) {
                m_audio.append(kDle);
            } else if (m_data && c == kSub) {
                m_audio.append(kDle).append(kDle);
            } else if (c == kEtx) {
                // What follows in the same read is parsed as text again: samples, DLE ETX, CR LF,
                // "OK", CR LF give Audio, EndOfData and the line "OK".
                if (m_data) {
                    emitAudio(out);
                    m_data = false;
                    m_line.clear();
                    out.push_back({StreamEvent::Kind::EndOfData, {}, 0});
                }
                // An ETX in command state closes nothing; it is dropped.
            } else {
                emitAudio(out);
                out.push_back({StreamEvent::Kind::Event, {}, c});
            }
            continue;
        }
        if (c == kDle) {
            m_skipLf = false;
            m_heldDle = true;
            continue;
        }
        if (m_data) {
            if (m_skipLf) {
                m_skipLf = false;
                if (c == '\n')
                    continue;
            }
            m_audio.append(c);
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (!m_line.isEmpty()) {
                out.push_back({StreamEvent::Kind::Line, m_line, 0});
                // Lines other than CONNECT leave the switch armed; CONNECT uses it up, so a later
                // one does not start audio by itself.
                if (m_dataAfterConnect && ClassifyLine(m_line) == Reply::Connect) {
                    m_dataAfterConnect = false;
                    m_data = true;
                    // The LF of the CONNECT's CR LF is no sample.
                    m_skipLf = c == '\r';
                }
            }
            m_line.clear();
            continue;
        }
        // A run of 300 bytes without an end comes out as lines of 256 and 44 bytes, the second
        // when its CR or LF arrives.
        if (m_line.size() >= kMaxLine) {
            out.push_back({StreamEvent::Kind::Line, m_line, 0});
            m_line.clear();
        }
        m_line.append(c);
    }
    emitAudio(out);
}

// The samples 01 10 02 become 01 10 10 02. The reserve is only a guess; more DLEs just make the
// array grow.
QByteArray ShieldAudio(const QByteArray& samples)
{
    QByteArray out;
    out.reserve(samples.size() + samples.size() / 64 + 4);
    for (char c : samples) {
        out.append(c);
        if (c == kDle)
            out.append(kDle);
    }
    return out;
}

bool IsDialString(const QString& number)
{
    // Leaves room for "ATD" and the CR in the 60 characters modems take.
    constexpr int kMaxDialLength = 40;
    if (number.isEmpty() || number.size() > kMaxDialLength)
        return false;
    for (QChar q : number) {
        // Comparing code units admits ASCII only: digits of other scripts fail, and so do
        // lower-case letters.
        const char16_t c = q.unicode();
        const bool ok = (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' ||
                        (c >= u'A' && c <= u'D') || c == u',' || c == u'W' || c == u'P' ||
                        c == u'T' || c == u'+';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace v253
