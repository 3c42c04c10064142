/*
 * Finds serial ports, asks the modem on each what it can do and turns the answers into a
 * ModemInfo. ProbeModem sends its commands one after another through Ask, with a single parser for
 * the whole conversation, and blocks its caller meanwhile. A failed check ends the probe with the
 * reason in skipped; voice becomes true only after the last one. The other functions work on that
 * result: they order the modems, tell an absent one from an unsuitable one, choose formats and
 * word the report.
 */
#include "telephony/modem/ModemProbe.h"

#include "telephony/modem/V253Stream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>

namespace {

// Shown to the user and also compared in ModemAbsent, so both uses must share this one text.
constexpr char kNoAnswer[] = "no answer to AT";

struct Answer {
    v253::Reply reply = v253::Reply::None; // None: no final result in time
    QList<QByteArray> lines;
};

// Sends one command and collects lines until a final result or the time-out. Writing and reading
// each get up to ms, so a call can last about twice that. A failed write looks like silence: reply
// None and no lines.
Answer Ask(SerialPort& port, v253::StreamParser& parser, const QByteArray& command, int ms)
{
    Answer answer;
    if (!port.writeBlocking(command + '\r', ms))
        return answer;
    QElapsedTimer timer;
    timer.start();
    std::vector<v253::StreamEvent> events;
    while (timer.elapsed() < ms) {
        // Waits only for the time left: with 400 of 1000 ms gone, at most 600 more.
        const QByteArray got = port.readBlocking(static_cast<int>(ms - timer.elapsed()));
        if (got.isEmpty())
            continue;
        events.clear();
        parser.feed(got.constData(), got.size(), events);
        for (const auto& e : events) {
            if (e.kind != v253::StreamEvent::Kind::Line)
                continue;
            const v253::Reply r = v253::ClassifyLine(e.bytes);
            if (v253::IsFinal(r)) {
                answer.reply = r;
                return answer;
            }
            // The echo of the command (before E0 takes effect) is no answer.
            if (r == v253::Reply::None && e.bytes.trimmed() != command)
                answer.lines.push_back(e.bytes.trimmed());
        }
    }
    return answer;
}

} // namespace

QString SerialByIdName(const QString& port, const QString& byIdFolder)
{
    // Both sides are resolved to the real device, because the entries of the folder are links. A
    // missing port resolves to an empty path, as a dangling link does, so an empty target must
    // match nothing.
    const QString target = QFileInfo(port).canonicalFilePath();
    const QDir byId(byIdFolder);
    const QStringList links = byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& link : links) {
        const QString full = byId.filePath(link);
        if (!target.isEmpty() && QFileInfo(full).canonicalFilePath() == target)
            return full;
    }
    return {};
}

QStringList CandidateSerialPorts(const QString& deviceFolder)
{
    QStringList ports;
    const QDir dev(deviceFolder);
    for (const char* pattern : {"ttyACM*", "ttyUSB*", "ttyS*"}) {
        // QDir counts device nodes as System entries; with Files alone they would be left out.
        const QStringList names =
            dev.entryList({QLatin1String(pattern)}, QDir::System | QDir::Files, QDir::Name);
        for (const QString& n : names)
            ports.push_back(dev.filePath(n));
    }
    return ports;
}

// Tells a modem that may come back from one that was found unsuitable. A busy port or a denied
// permission does not count as absent.
bool ModemAbsent(const ModemInfo& info)
{
    return !info.voice && (info.openError.kind == PortOpenError::Kind::NotFound ||
                           info.skipped == QLatin1String(kNoAnswer));
}

void SortStable(std::vector<ModemInfo>& modems, const QString& byIdFolder)
{
    // All keys are set before sorting, as the comparison tells a persistent name by the key
    // differing from the port.
    for (ModemInfo& m : modems) {
        const QString byId = SerialByIdName(m.port, byIdFolder);
        m.stableKey = byId.isEmpty() ? m.port : byId;
    }
    std::stable_sort(modems.begin(), modems.end(), [](const ModemInfo& a, const ModemInfo& b) {
        // Devices with a persistent name first, each group in name order.
        const bool aById = a.stableKey != a.port;
        const bool bById = b.stableKey != b.port;
        if (aById != bById)
            return aById;
        // Plain text order, so ttyACM10 comes before ttyACM2.
        return a.stableKey < b.stableKey;
    });
}

ModemInfo ProbeModem(const QString& path, int answerMs)
{
    ModemInfo info;
    info.port = path;
    info.stableKey = path;
    SerialPort port;
    if (!port.open(path, &info.openError)) {
        switch (info.openError.kind) {
        case PortOpenError::Kind::PermissionDenied:
            info.skipped = QStringLiteral("permission denied");
            break;
        case PortOpenError::Kind::Busy:
            info.skipped = QStringLiteral("busy");
            break;
        case PortOpenError::Kind::NotATerminal:
            info.skipped = QStringLiteral("not a serial port");
            break;
        case PortOpenError::Kind::NotFound:
            info.skipped = QStringLiteral("no such device");
            break;
        default:
            info.skipped = info.openError.detail;
        }
        return info;
    }
    v253::StreamParser parser;
    // A modem just plugged in or reset may swallow the first command.
    Answer a;
    // The second try is made only if the first brought no OK, so a silent port costs two
    // time-outs.
    for (int attempt = 0; attempt < 2 && a.reply != v253::Reply::Ok; ++attempt)
        a = Ask(port, parser, "AT", answerMs);
    if (a.reply != v253::Reply::Ok) {
        info.skipped = QLatin1String(kNoAnswer);
        return info;
    }
    (void)Ask(port, parser, "ATZ", answerMs * 2);
    (void)Ask(port, parser, "ATE0V1Q0", answerMs);
    a = Ask(port, parser, "ATI3", answerMs);
    // ATI0 is the fallback when ATI3 fails or answers OK without any text.
    if (a.reply != v253::Reply::Ok || a.lines.isEmpty())
        a = Ask(port, parser, "ATI0", answerMs);
    if (a.reply == v253::Reply::Ok && !a.lines.isEmpty())
        info.identity = QString::fromLatin1(a.lines.join(' ')).simplified().left(60);
    a = Ask(port, parser, "AT+FCLASS=?", answerMs);
    // Joined with commas so that the last value of one line and the first of the next stay apart.
    // "0,1,2,8" and "8.0" both count as voice, since only the start of each value is compared.
    const QByteArray classes = a.lines.join(',');
    bool voiceClass = false;
    for (const QByteArray& c : classes.split(','))
        if (c.trimmed().startsWith('8'))
            voiceClass = true;
    if (a.reply != v253::Reply::Ok || !voiceClass) {
        info.skipped = QStringLiteral("a modem without voice mode (AT+FCLASS=? does not list 8)");
        return info;
    }
    // Caller identity is optional: a refusal is noted and the probe goes on.
    info.callerId = Ask(port, parser, "AT+VCID=1", answerMs).reply == v253::Reply::Ok;
    // Voice mode is entered before the format and silence questions, which are voice commands;
    // class 0 is restored after them.
    if (Ask(port, parser, "AT+FCLASS=8", answerMs).reply != v253::Reply::Ok) {
        info.skipped = QStringLiteral("refuses voice mode (AT+FCLASS=8)");
        return info;
    }
    a = Ask(port, parser, "AT+VSM=?", answerMs);
    info.formats = ParseVsmOffers(a.lines);
    // At least one rankable format is required here, and DescribeModem relies on it when it takes
    // the front of the list.
    if (RankOffers(info.formats).empty()) {
        info.skipped = QStringLiteral("offers no voice format at 8000 samples a second");
        return info;
    }
    info.silence = Ask(port, parser, "AT+VSD=128,70", answerMs).reply == v253::Reply::Ok;
    (void)Ask(port, parser, "AT+FCLASS=0", answerMs);
    info.voice = true;
    return info;
}

// Keeps the ranking but drops codings too fast for a UART. At 8000 samples a second, 16-bit
// samples need 16000 bytes and do not fit in 11520, while 8-bit samples need 8000 and do.
std::vector<VoiceFormatOffer> UsableOffers(const ModemInfo& info)
{
    std::vector<VoiceFormatOffer> ranked = RankOffers(info.formats);
    // Resolved first, because a persistent name need not contain ttyS or ttyUSB. Other devices,
    // such as ttyACM, get the full ranking.
    const QString device = QFileInfo(info.port).canonicalFilePath();
    if (!device.contains(QLatin1String("ttyS")) && !device.contains(QLatin1String("ttyUSB")))
        return ranked;
    constexpr int kUartBytesPerSecond = 11520;
    std::vector<VoiceFormatOffer> fitting;
    for (const VoiceFormatOffer& f : ranked)
        if (VoiceEncoder::BytesPerSecond(f.coding) <= kUartBytesPerSecond)
            fitting.push_back(f);
    // If nothing fits, the whole ranking is returned, so the result is empty only when the ranking
    // is.
    return fitting.empty() ? ranked : fitting;
}

QString DescribeModem(const ModemInfo& info)
{
    QString text = info.port;
    if (info.stableKey != info.port && !info.stableKey.isEmpty())
        text += QStringLiteral(" (") + info.stableKey + u')';
    text += u'\n';
    // A skipped modem returns from this branch, as its format list may be empty and could not
    // supply the front element used below.
    if (!info.voice) {
        text += QStringLiteral("  skipped: ") + info.skipped + u'\n';
        if (info.openError.kind == PortOpenError::Kind::PermissionDenied)
            text += QStringLiteral("  Serial ports belong to the group \"dialout\". Join it with\n"
                                   "    sudo usermod -aG dialout $USER\n"
                                   "  then log out and in again (or run \"newgrp dialout\").\n");
        if (info.openError.kind == PortOpenError::Kind::Busy) {
            text += QStringLiteral("  Another program holds the port.");
            if (IsProcessRunning(QStringLiteral("ModemManager")))
                text += QStringLiteral(
                    " ModemManager is running and probes modems: keep it away from\n"
                    "  this one with a udev rule setting ID_MM_DEVICE_IGNORE (see the README),\n"
                    "  or stop it with \"sudo systemctl stop ModemManager\".");
            text += u'\n';
        }
        return text;
    }
    text += QStringLiteral("  identity: ") +
            (info.identity.isEmpty() ? QStringLiteral("(not given)") : info.identity) + u'\n';
    QStringList formats;
    for (const VoiceFormatOffer& f : info.formats)
        formats << QStringLiteral("%1 %2%3")
                       .arg(f.id)
                       .arg(QLatin1String(VoiceCodingName(f.coding)))
                       .arg(f.offers8k ? QString() : QStringLiteral(" (not at 8000 Hz)"));
    text += QStringLiteral("  voice formats: ") + formats.join(QStringLiteral(", ")) + u'\n';
    // The same choice as UsableOffers gives elsewhere, so the coding named can differ from the
    // first one in the modem's own list.
    const auto ranked = UsableOffers(info);
    text += QStringLiteral("  recording in: %1\n")
                .arg(QLatin1String(VoiceCodingName(ranked.front().coding)));
    text += QStringLiteral("  caller identity: %1\n")
                .arg(info.callerId ? QStringLiteral("yes") : QStringLiteral("no"));
    text += QStringLiteral("  silence detection: %1\n")
                .arg(info.silence ? QStringLiteral("yes")
                                  : QStringLiteral("no (hang-ups are found by tone and quiet)"));
    return text;
}
