/*
 * Probes each port of the settings or, if none are set, each serial port present on the machine,
 * and writes one text report. ProbeModem gathers the facts, SortStable orders the found modems and
 * DescribeModem words them. The probing is done even when the settings choose simulated lines.
 */
#include "telephony/modem/ModemList.h"

#include "telephony/modem/ModemProbe.h"

int PrintModemList(const TelephonyChoice& choice, std::FILE* out)
{
    QStringList ports;
    QString header;
    if (!choice.ports.isEmpty()) {
        for (const QString& p : choice.ports.split(u';', Qt::SkipEmptyParts))
            ports << p.trimmed();
        header = QStringLiteral("Ports from the settings (Telephony/Ports):\n");
    } else {
        for (const QString& p : CandidateSerialPorts())
            if (SerialPortPresent(p))
                ports << p;
        header = QStringLiteral("Serial ports of this computer:\n");
    }
    if (choice.backend.compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0)
        header.prepend(QStringLiteral("Note: Telephony/Backend = sim, so Parlowin runs on "
                                      "simulated lines whatever is found here.\n"));
    std::vector<ModemInfo> modems;
    for (const QString& p : ports)
        modems.push_back(ProbeModem(p));
    // Ports from the settings keep their order, since the order decides the line numbers.
    if (choice.ports.isEmpty())
        SortStable(modems);
    QString text = header;
    if (modems.empty())
        text += QStringLiteral(
            "  none found. Plug the modem in, then look for it with \"ls /dev/ttyACM* "
            "/dev/ttyUSB*\";\n  a modem on another path goes into Telephony/Ports.\n");
    int line = 0;
    for (const ModemInfo& m : modems) {
        // Only voice modems take a number, and only the first four: a fifth is described without
        // one, in step with kMaxLines in ModemLines.cpp.
        if (m.voice && line < 4)
            text += QStringLiteral("line %1: ").arg(line++);
        text += DescribeModem(m);
    }
    if (line == 0)
        text += QStringLiteral("No voice modem answered: Parlowin will run on simulated lines.\n");
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    return line > 0 ? 0 : 1;
}
