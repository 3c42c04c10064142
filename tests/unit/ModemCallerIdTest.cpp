#include "telephony/modem/ModemCallerId.h"
#include "base/TelephonyService.h"

#include <QList>
#include <gtest/gtest.h>

using namespace tapi;

namespace {

// A packet of `type` around `body`, with its length and checksum, as hex.
QByteArray Packet(char type, const QByteArray& body)
{
    QByteArray packet;
    packet.append(type);
    packet.append(static_cast<char>(body.size()));
    packet.append(body);
    unsigned sum = 0;
    for (char b : packet)
        sum += static_cast<unsigned char>(b);
    packet.append(static_cast<char>((256 - (sum & 0xFF)) & 0xFF));
    return packet.toHex().toUpper();
}

QByteArray Param(char id, const QByteArray& value)
{
    return QByteArray(1, id) + static_cast<char>(value.size()) + value;
}

} // namespace

TEST(ModemCallerId, FormattedAndUnformattedForms)
{
    const QByteArray mdmf =
        Packet('\x80', Param(1, "03240902") + Param(2, "8005551212") + Param(7, "J DOE!"));
    const QByteArray sdmf = Packet('\x04', "03240902"
                                           "5551234");
    const QByteArray privateNumber = Packet('\x80', Param(4, "P") + Param(8, "P"));
    const QByteArray outOfArea = Packet('\x80', Param(4, "O"));
    QByteArray damaged = mdmf;
    damaged[damaged.size() - 1] = damaged.endsWith('0') ? '1' : '0';
    const struct {
        QList<QByteArray> lines;
        bool complete;
        const char* number;
        const char* name;
        std::uint32_t flags;
    } table[] = {
        {{"DATE = 1215", "TIME = 1405", "NMBR = 5551234", "NAME = JOHN DOE"},
         true,
         "5551234",
         "JOHN DOE",
         LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME},
        {{"DATE=1215", "TIME=1405", "NMBR=5551234"}, true, "5551234", "", LINECALLPARTYID_ADDRESS},
        {{"NMBR = P", "NAME = P"}, true, "", "", LINECALLPARTYID_BLOCKED},
        {{"NMBR=O"}, true, "", "", LINECALLPARTYID_OUTOFAREA},
        {{"DDN_NMBR= 4165551212"}, true, "4165551212", "", LINECALLPARTYID_ADDRESS},
        {{"DATE = 1215", "NAME = SOMEONE"}, false, "", "SOMEONE", LINECALLPARTYID_NAME},
        {{mdmf}, true, "8005551212", "J DOE!", LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME},
        {{sdmf}, true, "5551234", "", LINECALLPARTYID_ADDRESS},
        {{privateNumber}, true, "", "", LINECALLPARTYID_BLOCKED},
        {{outOfArea}, true, "", "", LINECALLPARTYID_OUTOFAREA},
        {{damaged}, false, "", "", LINECALLPARTYID_UNKNOWN},
        {{"RING"}, false, "", "", LINECALLPARTYID_UNKNOWN},
    };
    for (const auto& row : table) {
        CallerIdCollector c;
        for (const QByteArray& line : row.lines)
            c.feedLine(line);
        const ModemCallerId id = c.result();
        const std::string what = row.lines.join(" | ").toStdString();
        EXPECT_EQ(c.complete(), row.complete) << what;
        EXPECT_EQ(id.number, QString::fromLatin1(row.number)) << what;
        EXPECT_EQ(id.name, QString::fromLatin1(row.name)) << what;
        EXPECT_EQ(id.flags, row.flags) << what;
    }
}

TEST(ModemCallerId, OtherLinesAreNotTakenForIdentity)
{
    CallerIdCollector c;
    for (const char* line : {"OK", "RING", "CONNECT", "56000", "0412", "DRON=20", "+VSM: 1"})
        EXPECT_FALSE(c.feedLine(line)) << line;
    EXPECT_FALSE(c.complete());
}
