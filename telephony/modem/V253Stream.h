#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// What a voice modem sends, taken apart: text lines in command state, shielded
// audio while it streams, and the one-byte events that follow a DLE in either.
namespace v253 {

constexpr char kDle = 0x10;
constexpr char kEtx = 0x03;
constexpr char kSub = 0x1A;
constexpr char kCan = 0x18;

enum class Reply {
    None, // not a result code: information text, caller identity, noise
    Ok,
    Error,
    Connect,
    Vcon,
    Ring,
    NoCarrier,
    Busy,
    NoAnswer,
    NoDialtone,
    Ringing,
};

// The result code a whole line stands for. Distinctive-ring forms ("RING 1",
// "RING A", "RING;...") are rings too; anything else is None.
Reply ClassifyLine(const QByteArray& line);
// A final result code ends the command it answers; RING and RINGING never do.
bool IsFinal(Reply reply);

struct StreamEvent {
    enum class Kind {
        Line,      // a text line without its CR LF
        Event,     // DLE + code in `code`
        Audio,     // de-shielded sample bytes
        EndOfData, // DLE ETX: the modem is back in command state
    };
    Kind kind = Kind::Line;
    QByteArray bytes;
    char code = 0;
};

// Splits the byte stream. In command state it gathers lines (CR or LF ends one;
// empty lines vanish; an over-long line without an end is cut, so noise cannot
// grow it without bound) and reports DLE pairs as events. In data state every
// byte is audio except a DLE pair: DLE DLE is one 0x10, DLE SUB two, DLE ETX ends
// the data state, any other pair is an event. A DLE that ends a read is held
// for the next one. The parser never turns bytes into anything but these
// events, so audio that looks like text is never taken for a result code.
class StreamParser {
public:
    static constexpr int kMaxLine = 256;

    void setDataMode(bool on);
    bool dataMode() const { return m_data; }
    // The next CONNECT line starts the data state, so the audio that follows it
    // in the same read is taken as audio (receive starts this way).
    void dataAfterConnect(bool on) { m_dataAfterConnect = on; }
    void feed(const char* data, qsizetype size, std::vector<StreamEvent>& out);
    void reset();

private:
    void emitAudio(std::vector<StreamEvent>& out);

    bool m_data = false;
    bool m_dataAfterConnect = false;
    bool m_skipLf = false;
    bool m_heldDle = false;
    QByteArray m_line;
    QByteArray m_audio;
};

// Doubles every DLE so sample bytes pass through the modem's parser as data.
QByteArray ShieldAudio(const QByteArray& samples);

// Whether `number` holds only dial characters (0-9 * # A-D , W P T +) and is of a
// length a modem's dial buffer takes. Nothing else may reach an ATD command:
// a CR or a ";" would let the text of a phone book or a caller end the dial
// command and start one of its own.
bool IsDialString(const QString& number);

} // namespace v253
