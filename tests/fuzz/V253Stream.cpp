// The bytes a voice modem sends, as the modem lines read them from the port:
// text lines, DLE events, shielded audio and caller identity.
#include "telephony/modem/V253Stream.h"
#include "telephony/modem/ModemCallerId.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using v253::StreamEvent;

// Audio may arrive in any number of pieces; what counts is the bytes and where
// the other events fall between them.
std::vector<StreamEvent> Joined(const std::vector<StreamEvent>& events)
{
    std::vector<StreamEvent> out;
    for (const StreamEvent& e : events) {
        if (e.kind == StreamEvent::Kind::Audio && !out.empty() &&
            out.back().kind == StreamEvent::Kind::Audio)
            out.back().bytes += e.bytes;
        else
            out.push_back(e);
    }
    return out;
}

bool Same(const std::vector<StreamEvent>& a, const std::vector<StreamEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].bytes != b[i].bytes || a[i].code != b[i].code)
            return false;
    return true;
}

v253::StreamParser Parser(std::uint8_t flags)
{
    v253::StreamParser p;
    p.setDataMode(flags & 1);
    p.dataAfterConnect(flags & 2);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    const auto* bytes = reinterpret_cast<const char*>(data + 2);
    const auto n = static_cast<qsizetype>(size - 2);
    const qsizetype cut = n == 0 ? 0 : data[1] % (n + 1);

    // However the port splits its reads, the same events come out.
    std::vector<StreamEvent> whole;
    Parser(flags).feed(bytes, n, whole);
    std::vector<StreamEvent> split;
    v253::StreamParser twoReads = Parser(flags);
    twoReads.feed(bytes, cut, split);
    twoReads.feed(bytes + cut, n - cut, split);
    std::vector<StreamEvent> single;
    v253::StreamParser byteReads = Parser(flags);
    for (qsizetype i = 0; i < n; ++i)
        byteReads.feed(bytes + i, 1, single);
    FUZZ_CHECK(Same(Joined(whole), Joined(split)));
    FUZZ_CHECK(Same(Joined(whole), Joined(single)));

    CallerIdCollector callerId;
    for (const StreamEvent& e : whole) {
        if (e.kind != StreamEvent::Kind::Line)
            continue;
        // A line is text the modem ended, never empty, never longer than the
        // parser keeps, never holding the bytes that end or shield it.
        FUZZ_CHECK(!e.bytes.isEmpty() && e.bytes.size() <= v253::StreamParser::kMaxLine);
        FUZZ_CHECK(!e.bytes.contains('\r') && !e.bytes.contains('\n'));
        FUZZ_CHECK(!e.bytes.contains(v253::kDle));
        (void)v253::ClassifyLine(e.bytes);
        (void)callerId.feedLine(e.bytes);
    }
    (void)callerId.result();

    // Samples we shield come back whole, as audio only, up to DLE ETX.
    const QByteArray samples(bytes, n);
    QByteArray shielded = v253::ShieldAudio(samples);
    shielded.append(v253::kDle).append(v253::kEtx);
    std::vector<StreamEvent> back;
    v253::StreamParser receiver;
    receiver.setDataMode(true);
    receiver.feed(shielded.constData(), shielded.size(), back);
    back = Joined(back);
    FUZZ_CHECK(!back.empty() && back.back().kind == StreamEvent::Kind::EndOfData);
    FUZZ_CHECK(back.size() == (samples.isEmpty() ? 1u : 2u));
    if (!samples.isEmpty())
        FUZZ_CHECK(back.front().kind == StreamEvent::Kind::Audio && back.front().bytes == samples);
    FUZZ_CHECK(!receiver.dataMode());

    // Nothing that passes as a dial string can end the dial command.
    const QString number = QString::fromLatin1(samples);
    if (v253::IsDialString(number))
        FUZZ_CHECK(!number.contains(u'\r') && !number.contains(u';') && !number.contains(u'\n'));
    return 0;
}
