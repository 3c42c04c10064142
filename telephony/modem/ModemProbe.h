#pragma once

#include "telephony/modem/SerialPort.h"
#include "telephony/modem/VoiceCoding.h"

#include <QString>
#include <QStringList>
#include <vector>

// What a port turned out to be when asked: a voice modem with its identity and
// abilities, or the reason it was passed over.
struct ModemInfo {
    QString port;      // as configured or found
    QString stableKey; // the /dev/serial/by-id name when there is one, else the port
    bool voice = false;
    // A modem this line had before (or that the settings list) that is not there
    // now: the line waits for it, taking it for the voice modem it was, and asks
    // it who it is when it appears.
    bool awaited = false;
    QString identity;
    std::vector<VoiceFormatOffer> formats; // all it offers that we can convert
    bool callerId = false;                 // AT+VCID=1 accepted
    bool silence = false;                  // AT+VSD accepted
    PortOpenError openError;
    QString skipped; // why it is no line (empty for a voice modem)
};

// Asks the modem at `path` who it is and what it can do, waiting up to
// `answerMs` for each answer. Blocks: meant for start-up and for the command
// line, before any line is open.
ModemInfo ProbeModem(const QString& path, int answerMs = 1500);

// Where the system names serial devices, and where udev gives each USB or PCI
// serial device a name that stays the same on every port it is plugged into.
inline constexpr char kDeviceFolder[] = "/dev";
inline constexpr char kSerialByIdFolder[] = "/dev/serial/by-id";

// The serial ports worth asking in `deviceFolder` (ttyACM*, ttyUSB*, ttyS* that
// exist), in no particular order.
QStringList CandidateSerialPorts(const QString& deviceFolder = QLatin1String(kDeviceFolder));

// The link in `byIdFolder` that points at `port`, or empty.
QString SerialByIdName(const QString& port,
                       const QString& byIdFolder = QLatin1String(kSerialByIdFolder));

// Sorts ports so that a modem keeps its line number across restarts: by the
// persistent by-id name where the device has one, else by the port name. Sets
// each modem's stableKey.
void SortStable(std::vector<ModemInfo>& modems,
                const QString& byIdFolder = QLatin1String(kSerialByIdFolder));

// True when the port's answer means the modem is not there now (no such device,
// or nothing answers), rather than that the port is no voice modem.
bool ModemAbsent(const ModemInfo& info);

// The formats the line may record in, best first: RankOffers, without those a
// real UART at 115200 bit/s cannot carry (16-bit samples need 16000 bytes a
// second; USB modems move data at USB speed).
std::vector<VoiceFormatOffer> UsableOffers(const ModemInfo& info);

// The text `parlowin --modems` prints for one port.
QString DescribeModem(const ModemInfo& info);
