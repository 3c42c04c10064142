/*
 * Gathers a caller's number and name from modem lines fed one at a time. feedLine splits tagged
 * text at the first equals sign and passes other lines to feedUnformatted, which decodes a hex
 * packet; both end in setNumber and setName, so withheld values are treated alike. complete()
 * turns true once a number or its reason has arrived, and result() can be read at any point.
 * clear() must run before the next call, or old values remain.
 */
#include "telephony/modem/ModemCallerId.h"

#include "base/TelephonyService.h"

using namespace tapi;

bool ModemCallerId::hasNumber() const
{
    return (flags & LINECALLPARTYID_ADDRESS) != 0;
}

void CallerIdCollector::clear()
{
    *this = CallerIdCollector();
}

// A name without a number returns the name flag alone; unknown is added only to the copy, when no
// flag at all is set.
ModemCallerId CallerIdCollector::result() const
{
    ModemCallerId id = m_id;
    if (id.flags == 0)
        id.flags = LINECALLPARTYID_UNKNOWN;
    return id;
}

void CallerIdCollector::setNumber(const QString& value)
{
    m_numberSeen = true;
    // The four number states exclude one another, so old ones go first; the name flag stays, which
    // lets number and name come in either order.
    m_id.flags &= ~(LINECALLPARTYID_ADDRESS | LINECALLPARTYID_BLOCKED | LINECALLPARTYID_OUTOFAREA |
                    LINECALLPARTYID_UNKNOWN);
    if (value == QLatin1String("P")) {
        m_id.number.clear();
        m_id.flags |= LINECALLPARTYID_BLOCKED;
    } else if (value == QLatin1String("O") || value.isEmpty()) {
        m_id.number.clear();
        m_id.flags |= LINECALLPARTYID_OUTOFAREA;
    } else {
        m_id.number = value;
        m_id.flags |= LINECALLPARTYID_ADDRESS;
    }
}

void CallerIdCollector::setName(const QString& value)
{
    m_nameSeen = true;
    if (value == QLatin1String("P") || value == QLatin1String("O") || value.isEmpty()) {
        m_id.name.clear();
        m_id.flags &= ~LINECALLPARTYID_NAME;
    } else {
        m_id.name = value;
        m_id.flags |= LINECALLPARTYID_NAME;
    }
}

bool CallerIdCollector::feedLine(const QByteArray& raw)
{
    const QByteArray line = raw.trimmed();
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) {
        const QByteArray tag = line.left(eq).trimmed().toUpper();
        // Printable text only: a name is shown and journaled.
        QString value = QString::fromLatin1(line.mid(eq + 1).trimmed());
        for (QChar& ch : value)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
                ch = u' ';
        // Trimmed again because control characters at the ends have just become spaces, and a
        // value of nothing else must count as empty.
        value = value.trimmed();
        if (tag == "NMBR" || tag == "DDN_NMBR") {
            setNumber(value);
            return true;
        }
        if (tag == "NAME") {
            setName(value);
            return true;
        }
        // Date, time, message-waiting text and the reason codes carry nothing
        // the program keeps, but they belong to the record.
        if (tag == "DATE" || tag == "TIME" || tag == "MESG" || tag == "NDID" || tag == "ERRM")
            return true;
        return false;
    }
    return feedUnformatted(line);
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QString Printable(const QByteArray& bytes)
{
    QString s;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
            s.append(QLatin1Char(c));
    return s.trimmed();
}

} // namespace

bool CallerIdCollector::feedUnformatted(const QByteArray& hex)
{
    // Message type, length, body, checksum: at least four bytes of hex.
    if (hex.size() < 8 || hex.size() % 2 != 0)
        return false;
    QByteArray bytes;
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]);
        const int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    const auto type = static_cast<unsigned char>(bytes[0]);
    const int length = static_cast<unsigned char>(bytes[1]);
    // The three bytes the length does not count are type, length and checksum.
    if ((type != 0x04 && type != 0x80) || length + 3 != bytes.size())
        return false;
    // The checksum byte brings the sum of all bytes to a multiple of 256: in 800302013545 the
    // first five add up to 0xBB, and 0x45 makes 0x100.
    unsigned sum = 0;
    for (char b : bytes)
        sum += static_cast<unsigned char>(b);
    if ((sum & 0xFF) != 0)
        return false; // a damaged packet tells nothing reliable
    const QByteArray body = bytes.mid(2, length);
    if (type == 0x04) {
        // Single data message: 8 digits of date and time, then the number.
        if (body.size() < 8)
            return false;
        // A body of exactly eight bytes leaves an empty number, which setNumber records as out of
        // area.
        setNumber(Printable(body.mid(8)));
        return true;
    }
    bool any = false;
    for (qsizetype i = 0; i + 2 <= body.size();) {
        const int param = static_cast<unsigned char>(body[i]);
        const int plen = static_cast<unsigned char>(body[i + 1]);
        if (i + 2 + plen > body.size())
            return false;
        const QByteArray value = body.mid(i + 2, plen);
        if (param == 0x02 || param == 0x04)
            setNumber(Printable(value));
        else if (param == 0x07 || param == 0x08)
            setName(Printable(value));
        // Set for parameters of other kinds too, so a packet with only those is still consumed
        // while complete() stays as it was.
        any = true;
        i += 2 + plen;
    }
    return any;
}
