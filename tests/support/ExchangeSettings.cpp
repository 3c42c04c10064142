/*
 * Joins the fixed sections first and leaves [SipPhones] open at the end, so that phone entries can
 * be appended to it.
 */
#include "tests/support/ExchangeSettings.h"

QByteArray ExchangeSettings(const TempHome& home, std::uint16_t listen, int rings,
                            const QByteArray& account, int phones)
{
    QByteArray text =
        "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=" + QByteArray::number(rings) +
        "\nSaveFile=" + home.data().toUtf8() +
        "/waveFiles/\n[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
        "\nAccount0=" + account + "\nExchange0=1\n[SipPhones]\n";
    // The two tests add up: 2 gives both phones, 0 leaves the section empty.
    if (phones >= 1)
        text += "User0=201\nPassword0=pw-201\nLine0=0\nName0=Kitchen\n";
    if (phones >= 2)
        text += "User1=202\nPassword1=pw-202\nLine1=0\nName1=Hall\n";
    return text;
}
