// An SDP offer as it comes from the network, through our side of offer and
// answer: whatever the bytes, the answer accepts only our formats and the
// audio chosen is G.711 at 8 kHz.
#include "telephony/sip/SipSdp.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray offer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SipMediaChoice choice;
    const QByteArray answer = AnswerSipOffer(offer, &choice);
    FUZZ_CHECK(choice.pt == -1 || choice.pt == 0 || choice.pt == 8 || choice.pt >= 96);
    FUZZ_CHECK(choice.pt == -1 || answer.contains("m=audio"));
    // What the answer accepts is ours: every format it maps is G.711 or
    // telephone events, and a media line it keeps (a port other than 0) is
    // audio naming only those. A line it turns down keeps the offer's media
    // name, as offer and answer require, so a name alone says nothing.
    QList<QByteArray> ours{"0", "8"};
    const QList<QByteArray> lines = answer.split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("a=rtpmap:"))
            continue;
        const QByteArray map = line.trimmed().mid(9);
        const QByteArray name = map.mid(map.indexOf(' ') + 1);
        FUZZ_CHECK(name.startsWith("PCMU/") || name.startsWith("PCMA/") ||
                   name.startsWith("telephone-event/"));
        ours << map.left(map.indexOf(' '));
    }
    for (const QByteArray& line : lines) {
        if (!line.startsWith("m="))
            continue;
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.value(1) == "0")
            continue;
        FUZZ_CHECK(fields.value(0) == "m=audio");
        for (qsizetype i = 3; i < fields.size(); ++i)
            FUZZ_CHECK(ours.contains(fields[i]));
    }
    return 0;
}
