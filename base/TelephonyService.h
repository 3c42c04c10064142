#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The telephony service the program drives: the line operations and events of a
// TAPI 2.x-style line layer, with the same meanings. Results are 0 (or, for
// lineMakeCall, a positive request id) on success and a negative LINEERR code on
// failure. Events reach the LineCallback one at a time on the UI thread; a backend
// never calls it re-entrantly from inside an operation.
//
// Backends: telephony/sim (simulated lines, in process), telephony/modem (voice
// modems over serial ports) and telephony/sip (SIP accounts). TelephonyFactory
// builds what the settings ask for: the simulated lines alone, or the modems'
// lines followed by the SIP accounts' as one service (CombinedLines).
namespace tapi {

// Events (dwMsg).
constexpr std::uint32_t LINE_CALLINFO = 1;
constexpr std::uint32_t LINE_CALLSTATE = 2;
constexpr std::uint32_t LINE_GENERATE = 7;
constexpr std::uint32_t LINE_LINEDEVSTATE = 8;
constexpr std::uint32_t LINE_MONITORDIGITS = 9;

// LINE_CALLSTATE dwParam1.
constexpr std::uint32_t LINECALLSTATE_IDLE = 0x1;
constexpr std::uint32_t LINECALLSTATE_OFFERING = 0x2;
constexpr std::uint32_t LINECALLSTATE_CONNECTED = 0x100;
constexpr std::uint32_t LINECALLSTATE_DISCONNECTED = 0x4000;
// States of an outgoing call before it connects; the call-state machine ignores them.
constexpr std::uint32_t LINECALLSTATE_DIALING = 0x10;
constexpr std::uint32_t LINECALLSTATE_BUSY = 0x40;
constexpr std::uint32_t LINECALLSTATE_PROCEEDING = 0x200;

// LINE_CALLSTATE dwParam2 for DISCONNECTED and BUSY.
constexpr std::uint32_t LINEDISCONNECTMODE_NORMAL = 0x1;
constexpr std::uint32_t LINEDISCONNECTMODE_NOANSWER = 0x40;
constexpr std::uint32_t LINEBUSYMODE_STATION = 0x1;

// LINE_GENERATE dwParam1.
constexpr std::uint32_t LINEGENERATETERM_DONE = 0x1;
constexpr std::uint32_t LINEGENERATETERM_CANCEL = 0x2;

constexpr std::uint32_t LINECALLINFOSTATE_CALLERID = 0x8000;
constexpr std::uint32_t LINEDEVSTATE_RINGING = 0x2;
constexpr std::uint32_t LINEDIGITMODE_DTMF = 0x2;
constexpr std::uint32_t LINECALLSELECT_LINE = 0x1;
constexpr std::uint32_t LINECALLSELECT_CALL = 0x4;
constexpr std::uint32_t LINECALLPRIVILEGE_MONITOR_OWNER = 0x6;

// Media modes (dwMediaModes).
constexpr std::uint32_t LINEMEDIAMODE_UNKNOWN = 0x2;
constexpr std::uint32_t LINEMEDIAMODE_INTERACTIVEVOICE = 0x4;
constexpr std::uint32_t LINEMEDIAMODE_AUTOMATEDVOICE = 0x8;
constexpr std::uint32_t LINEMEDIAMODE_DATAMODEM = 0x10;

// Caller identity flags (dwCallerIDFlags).
constexpr std::uint32_t LINECALLPARTYID_BLOCKED = 0x1;
constexpr std::uint32_t LINECALLPARTYID_OUTOFAREA = 0x2;
constexpr std::uint32_t LINECALLPARTYID_NAME = 0x8;
constexpr std::uint32_t LINECALLPARTYID_ADDRESS = 0x10;
constexpr std::uint32_t LINECALLPARTYID_UNKNOWN = 0x40;
constexpr std::uint32_t LINECALLPARTYID_UNAVAIL = 0x80;

// Result codes.
constexpr std::int32_t LINEERR_ALLOCATED = static_cast<std::int32_t>(0x80000001);
constexpr std::int32_t LINEERR_BADDEVICEID = static_cast<std::int32_t>(0x80000002);
constexpr std::int32_t LINEERR_CALLUNAVAIL = static_cast<std::int32_t>(0x80000005);
constexpr std::int32_t LINEERR_INVALAPPHANDLE = static_cast<std::int32_t>(0x80000014);
constexpr std::int32_t LINEERR_INVALDEVICECLASS = static_cast<std::int32_t>(0x80000023);
constexpr std::int32_t LINEERR_INVALDIGITS = static_cast<std::int32_t>(0x80000028);
constexpr std::int32_t LINEERR_INVALCALLHANDLE = static_cast<std::int32_t>(0x80000018);
constexpr std::int32_t LINEERR_INVALCALLSTATE = static_cast<std::int32_t>(0x8000001C);
constexpr std::int32_t LINEERR_INVALLINEHANDLE = static_cast<std::int32_t>(0x8000002B);
constexpr std::int32_t LINEERR_INVALMEDIAMODE = static_cast<std::int32_t>(0x8000002F);
constexpr std::int32_t LINEERR_INVALPARAM = static_cast<std::int32_t>(0x80000032);
constexpr std::int32_t LINEERR_INCOMPATIBLEAPIVERSION = static_cast<std::int32_t>(0x8000000C);
constexpr std::int32_t LINEERR_NODEVICE = static_cast<std::int32_t>(0x80000047);
constexpr std::int32_t LINEERR_NODRIVER = static_cast<std::int32_t>(0x80000043);
constexpr std::int32_t LINEERR_OPERATIONFAILED = static_cast<std::int32_t>(0x80000048);
constexpr std::int32_t LINEERR_OPERATIONUNAVAIL = static_cast<std::int32_t>(0x80000049);
constexpr std::int32_t LINEERR_RESOURCEUNAVAIL = static_cast<std::int32_t>(0x80000051);
constexpr std::int32_t LINEERR_UNINITIALIZED = static_cast<std::int32_t>(0x80000053);

} // namespace tapi

// hDevice, dwMsg, dwCallbackInstance, dwParam1, dwParam2, dwParam3.
using LineCallbackFn =
    std::function<void(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t instance,
                       std::uint32_t param1, std::uint32_t param2, std::uint32_t param3)>;

struct LineDevCaps {
    QString lineName;
    std::uint32_t mediaModes = 0; // dwMediaModes
    // What the device is known by across restarts and ports (a modem's persistent
    // serial name); empty for lines that are no device of their own.
    QString deviceKey;
    // Lines whose rings come on a clock of the device's own (a SIP line rings
    // when the INVITE arrives and every few seconds after): the gap between
    // rings, so the line needs no ring calibration. 0: learnt from the line.
    std::int32_t ringCadenceMs = 0;
    // Dropping a call still offered turns the caller away (a SIP line declines
    // it) rather than leaving the phones to ring on; a landline must be answered
    // to be freed.
    bool declinesOfferedCalls = false;
    // The call's wave-out plays while its wave-in records (full-duplex voice), so
    // something can be said to the far end during a recording without a gap in it.
    bool playsWhileRecording = false;
};

struct LineCallInfo {
    std::uint32_t hLine = 0;
    std::uint32_t callerIdFlags = 0;
    QString callerId; // number
    QString callerIdName;
    // A call dialled on a phone of the line's own (a house phone of an
    // exchange line), not by lineMakeCall: the number it dialled. Reported
    // first as DIALING on a call handle the program has not seen.
    QString calledId;
};

class TelephonyService {
public:
    virtual ~TelephonyService() = default;

    // A short name of the backend ("sim", "modem", "sip"; combined ones joined
    // by "+", as "modem+sip") for the journal and errors.
    virtual QString backendName() const = 0;

    [[nodiscard]] virtual std::int32_t lineInitialize(LineCallbackFn callback,
                                                      const QString& appName,
                                                      std::uint32_t& hLineApp,
                                                      std::uint32_t& deviceCount) = 0;
    [[nodiscard]] virtual std::int32_t
    lineNegotiateAPIVersion(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t lowVersion,
                            std::uint32_t highVersion, std::uint32_t& apiVersion) = 0;
    [[nodiscard]] virtual std::int32_t lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                                      std::uint32_t apiVersion,
                                                      LineDevCaps& caps) = 0;
    [[nodiscard]] virtual std::int32_t lineOpen(std::uint32_t hLineApp, std::uint32_t device,
                                                std::uint32_t& hLine, std::uint32_t apiVersion,
                                                std::uint32_t instance, std::uint32_t privileges,
                                                std::uint32_t mediaModes) = 0;
    [[nodiscard]] virtual std::int32_t lineSetStatusMessages(std::uint32_t hLine,
                                                             std::uint32_t lineStates,
                                                             std::uint32_t addressStates) = 0;
    [[nodiscard]] virtual std::int32_t lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info) = 0;
    // deviceClass "wave/in" or "wave/out": the audio device id of the call
    // (see AudioService).
    [[nodiscard]] virtual std::int32_t lineGetID(std::uint32_t hLine, std::uint32_t hCall,
                                                 std::uint32_t select, const QString& deviceClass,
                                                 std::int32_t& deviceId) = 0;
    [[nodiscard]] virtual std::int32_t lineAnswer(std::uint32_t hCall) = 0;
    [[nodiscard]] virtual std::int32_t lineDrop(std::uint32_t hCall) = 0;
    [[nodiscard]] virtual std::int32_t lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall,
                                                    const QString& number,
                                                    std::uint32_t countryCode) = 0;
    [[nodiscard]] virtual std::int32_t lineMonitorDigits(std::uint32_t hCall,
                                                         std::uint32_t digitModes) = 0;
    [[nodiscard]] virtual std::int32_t lineGenerateDigits(std::uint32_t hCall,
                                                          std::uint32_t digitMode,
                                                          const QString& digits,
                                                          std::uint32_t durationMs) = 0;
    [[nodiscard]] virtual std::int32_t lineDeallocateCall(std::uint32_t hCall) = 0;
    // An offered call whose caller the screening let through: a line that is
    // the exchange of phones of its own (a SIP account in exchange mode) rings
    // them now, each showing `number` and `name`. A phone that answers makes
    // the call CONNECTED without lineAnswer, as a pickup on an extension does.
    // Other lines have no such phones.
    [[nodiscard]] virtual std::int32_t
    lineRingExtensions(std::uint32_t hCall, const QString& number, const QString& name)
    {
        (void)hCall;
        (void)number;
        (void)name;
        return tapi::LINEERR_OPERATIONUNAVAIL;
    }
    [[nodiscard]] virtual std::int32_t lineClose(std::uint32_t hLine) = 0;
    [[nodiscard]] virtual std::int32_t lineShutdown(std::uint32_t hLineApp) = 0;
};
