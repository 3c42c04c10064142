#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Caller identity as a voice modem reports it between the first and second ring:
// formatted lines ("NMBR = 5551234", "NAME=JOHN DOE", with or without spaces
// around "=") or one unformatted line, the hex of the whole SDMF/MDMF packet.
// "O" (out of area) and "P" (private) stand for a withheld number or name; the
// program shows those as "UNKNOWN".
struct ModemCallerId {
    QString number;
    QString name;
    std::uint32_t flags = 0; // LINECALLPARTYID_*
    bool hasNumber() const;
};

class CallerIdCollector {
public:
    // True when the line carried caller identity (and was consumed).
    bool feedLine(const QByteArray& line);
    // A number (or the reason it is withheld) has arrived.
    bool complete() const { return m_numberSeen; }
    ModemCallerId result() const;
    void clear();

private:
    void setNumber(const QString& value);
    void setName(const QString& value);
    bool feedUnformatted(const QByteArray& hex);

    bool m_numberSeen = false;
    bool m_nameSeen = false;
    ModemCallerId m_id;
};
