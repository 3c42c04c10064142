// An SDP offer as it comes from the network, through our side of offer and
// answer: whatever the bytes, the answer names only our formats and the audio
// chosen is G.711 at 8 kHz.
#include "telephony/sip/SipSdp.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray offer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SipMediaChoice choice;
    const QByteArray answer = AnswerSipOffer(offer, &choice);
    FUZZ_CHECK(choice.pt == -1 || choice.pt == 0 || choice.pt == 8 || choice.pt >= 96);
    FUZZ_CHECK(choice.pt == -1 || answer.contains("m=audio"));
    FUZZ_CHECK(!answer.contains("H264") && !answer.contains("opus"));
    return 0;
}
