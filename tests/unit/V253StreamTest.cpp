/*
 * Tests the modem side of voice calls: classifying reply lines, splitting the byte stream into
 * events, shielding outgoing audio and vetting dial strings. In command state the parser collects
 * text lines, while in data state bytes are audio and only a DLE (0x10) introduces something else.
 * The parser keeps its mode and any half-received DLE pair between feeds. The table tests render
 * events as short text, so a sequence can be compared in one step.
 */
#include "telephony/modem/V253Stream.h"

#include <gtest/gtest.h>

using namespace v253;

namespace {

// Events as text: L:<line> E:<code> A:<hex> X (end of data).
std::string Describe(const std::vector<StreamEvent>& events)
{
    // Audio is shown in hex so that control bytes stay readable in a failure message, while line
    // text is copied as it came.
    std::string out;
    for (const auto& e : events) {
        if (!out.empty())
            out += ' ';
        switch (e.kind) {
        case StreamEvent::Kind::Line:
            out += "L:" + e.bytes.toStdString();
            break;
        case StreamEvent::Kind::Event:
            out += std::string("E:") + e.code;
            break;
        case StreamEvent::Kind::Audio:
            out += "A:" + e.bytes.toHex().toStdString();
            break;
        case StreamEvent::Kind::EndOfData:
            out += "X";
            break;
        }
    }
    return out;
}

std::string Parse(const QByteArray& bytes, bool data, bool afterConnect = false)
{
    StreamParser p;
    p.setDataMode(data);
    // Arms the switch to data state that follows a CONNECT line, so audio arriving in the same
    // read is not parsed as text.
    p.dataAfterConnect(afterConnect);
    std::vector<StreamEvent> events;
    p.feed(bytes.constData(), bytes.size(), events);
    return Describe(events);
}

} // namespace

TEST(V253Classify, ResultCodesAndRingForms)
{
    // Apart from surrounding spaces, most codes need the whole line, so OKAY is not OK. RING may
    // be followed by a space, a digit or a semicolon with more text, but RINGO is nothing and
    // RINGING has its own value.
    const std::pair<const char*, Reply> table[] = {
        {"OK", Reply::Ok},
        {" OK ", Reply::Ok},
        {"ERROR", Reply::Error},
        {"CONNECT", Reply::Connect},
        {"CONNECT 57600", Reply::Connect},
        {"VCON", Reply::Vcon},
        {"NO CARRIER", Reply::NoCarrier},
        {"BUSY", Reply::Busy},
        {"NO ANSWER", Reply::NoAnswer},
        {"NO DIALTONE", Reply::NoDialtone},
        {"NO DIAL TONE", Reply::NoDialtone},
        {"RING", Reply::Ring},
        {"RING 1", Reply::Ring},
        {"RING2", Reply::Ring},
        {"RING A", Reply::Ring},
        {"RING;5551234", Reply::Ring},
        {"RINGING", Reply::Ringing},
        {"RINGO", Reply::None},
        {"OKAY", Reply::None},
        {"NMBR = 123", Reply::None},
        {"56000", Reply::None},
        {"", Reply::None},
    };
    for (const auto& [text, reply] : table)
        EXPECT_EQ(ClassifyLine(text), reply) << text;
    // A ring can arrive while a command is still waiting for its result, so it must not end that
    // wait; BUSY does end it.
    EXPECT_FALSE(IsFinal(Reply::Ring));
    EXPECT_FALSE(IsFinal(Reply::None));
    EXPECT_TRUE(IsFinal(Reply::Busy));
}

TEST(V253Stream, SplitsCommandStateAndDataState)
{
    const struct {
        // One row splits its literal before the 5, because a hex escape takes in following hex
        // digits and \x105 would be read as a single escape.
        QByteArray bytes;
        bool data;
        bool afterConnect;
        // For 80 10 03 followed by an OK line, 80 is audio, DLE ETX gives X and returns to command
        // state, and OK is then parsed as a line. After an armed CONNECT, the LF that completes
        // its line end is not counted as audio.
        const char* expected;
    } table[] = {
        // Lines: CR, LF or both end one; empty lines vanish.
        {"\r\nOK\r\n", false, false, "L:OK"},
        {"RING\r\rNMBR=5551234\n", false, false, "L:RING L:NMBR=5551234"},
        // DLE events in command state (ring in voice mode, extension pickup).
        {"\x10R\x10P", false, false, "E:R E:P"},
        // A DLE ETX in command state (an echo of ours) is dropped.
        {"\x10\x03OK\r\n", false, false, "L:OK"},
        // Data: shielded DLE, DLE SUB as two, events cut the audio, ETX ends it.
        {"\x01\x10\x10\x02", true, false, "A:011002"},
        {"\x01\x10\x1a\x02", true, false, "A:01101002"},
        {"\x01\x10"
         "5\x02",
         true, false, "A:01 E:5 A:02"},
        {"\x80\x10\x03\r\nOK\r\n", true, false, "A:80 X L:OK"},
        // Text inside audio is audio, never a result code.
        {"\r\nOK\r\nRING\r\n", true, false, "A:0d0a4f4b0d0a52494e470d0a"},
        // Control characters a cooked terminal would eat pass as audio.
        {"\x11\x13\x0d\x03\x7f", true, false, "A:11130d037f"},
        // Receive: the audio right behind CONNECT is audio.
        {"\r\nCONNECT\r\n\x7f\x80\x10\x10", false, true, "L:CONNECT A:7f8010"},
        {"\r\nCONNECT\r\n\x7f\r\n", false, false, "L:CONNECT L:\x7f"},
        {"\r\nCONNECT\r", false, true, "L:CONNECT"},
    };
    for (const auto& row : table)
        EXPECT_EQ(Parse(row.bytes, row.data, row.afterConnect), row.expected)
            << row.bytes.toHex().toStdString();
}

TEST(V253Stream, ADleThatEndsAReadPairsWithTheNextRead)
{
    StreamParser p;
    p.setDataMode(true);
    std::vector<StreamEvent> events;
    // The read ends in a lone DLE, so only 41 can be delivered. The next read starts with 10,
    // which completes the pair as one audio byte 10, followed by 42.
    p.feed("\x41\x10", 2, events);
    p.feed("\x10\x42", 2, events);
    p.feed("\x10", 1, events);
    p.feed("b", 1, events);
    p.feed("\x10", 1, events);
    p.feed("\x03", 1, events);
    EXPECT_EQ(Describe(events), "A:41 A:1042 E:b X");
    // DLE ETX leaves data state by itself, without a call to setDataMode.
    EXPECT_FALSE(p.dataMode());
}

TEST(V253Stream, NoiseWithoutLineEndsCannotGrowALineForever)
{
    StreamParser p;
    std::vector<StreamEvent> events;
    // The byte fe is neither a line end nor a DLE, so only the length limit can stop the line from
    // growing.
    const QByteArray noise(3 * StreamParser::kMaxLine, '\xfe');
    p.feed(noise.constData(), noise.size(), events);
    p.feed("\r\nOK\r\n", 6, events);
    ASSERT_FALSE(events.empty());
    // The CR after the noise closes whatever is pending, so OK has to come out as a clean line of
    // its own.
    EXPECT_EQ(events.back().bytes, "OK");
    for (const auto& e : events)
        EXPECT_LE(e.bytes.size(), StreamParser::kMaxLine);
}

TEST(V253Stream, ShieldingDoublesEveryDleAndNothingElse)
{
    // Three of the five bytes are DLE, so the result has 5 + 3 = 8 bytes; the 03 stays single.
    EXPECT_EQ(ShieldAudio(QByteArray("\x10\x03\x10\x10\x11", 5)),
              QByteArray("\x10\x10\x03\x10\x10\x10\x10\x11", 8));
    // Round trip through the parser.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    StreamParser p;
    p.setDataMode(true);
    std::vector<StreamEvent> events;
    const QByteArray shielded = ShieldAudio(all);
    p.feed(shielded.constData(), shielded.size(), events);
    // All 256 byte values must return as one audio event, so a shielded DLE in the middle does not
    // cut the audio.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, all);
}

TEST(V253Dial, OnlyDialCharactersPass)
{
    // The string ends up in a modem command, where a CR would end the command and let the rest run
    // as another, and a semicolon would end the dial part. Spaces, hyphens and lower-case letters
    // are refused too, not stripped. The last row has 41 characters.
    const std::pair<const char*, bool> table[] = {
        {"5551234", true},
        {"9,W5551234", true},
        {"*67#", true},
        {"+4930123456", true},
        {"ABCD", true},
        {"T1P2", true},
        {"", false},
        {"555\r1234", false},
        {"555;H", false},
        {"5551234\rATZ", false},
        {"555 1234", false},
        {"555-1234", false},
        {"a", false},
        {"12345678901234567890123456789012345678901", false}, // longer than a dial buffer
    };
    for (const auto& [number, ok] : table)
        EXPECT_EQ(IsDialString(QString::fromLatin1(number)), ok) << number;
}
