#pragma once

#include "base/Clock.h"
#include "tests/support/RefusingAudio.h"
#include "tests/support/RefusingTelephony.h"

#include <QStringList>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

// One trace shared by the fakes and by the hooks a test installs, compared as a
// comma-separated string: "ring1,ring2,answer,connected,greeting,tone,record:A".
struct CallTrace {
    QStringList items;
    void add(const QString& item) { items << item; }
    std::string str() const { return items.join(u',').toStdString(); }
    bool has(const char* item) const { return items.contains(QString::fromUtf8(item)); }
    void clear() { items.clear(); }
};

// A scripted telephony service. Every operation is answered from the fields
// below and noted in the trace; events are injected by the test and delivered to
// the callback given to lineInitialize, never from inside an operation.
//
// Handles: the application is 0x10, line device d opens as 0x100 + d, calls are
// whatever the test offers (call handles 101, 102... read well in traces).
//
// Trace items of operations: init, negotiate<d>, open<d>, ringmsgs<d>, answer,
// drop, monitor, tone, makecall, dealloc; an operation on a call handle that no
// test offered is noted with the handle ("answer:0"). The other operations refuse.
class FakeTelephony final : public RefusingTelephony {
public:
    explicit FakeTelephony(CallTrace& trace) : m_trace(trace) {}

    // Scripted results.
    std::int32_t initResult = 0;
    std::uint32_t deviceCount = 1;
    std::map<std::uint32_t, std::uint32_t> deviceVersion;  // absent: 0x20000
    std::map<std::uint32_t, std::int32_t> negotiateResult; // absent: 0
    // Devices above this version refuse lineOpen as a real provider would.
    std::map<std::uint32_t, std::uint32_t> deviceMaxVersion;
    std::map<std::uint32_t, std::int32_t> openResult;     // absent: 0, or NODEVICE
    std::map<std::uint32_t, std::int32_t> statusResult;   // by device; absent: 0
    std::map<std::uint32_t, std::int32_t> callInfoResult; // by call; absent: 0
    std::map<std::uint32_t, std::int32_t> answerResult;   // by call; absent: 0
    std::map<std::uint32_t, std::int32_t> generateResult; // by call; absent: 0

    // With a clock: lineAnswer reports CONNECTED, lineDrop reports IDLE, and
    // lineGenerateDigits reports LINE_GENERATE after these delays (-1: never, the
    // test injects them itself).
    Clock* clock = nullptr;
    int connectAfterAnswerMs = -1;
    int idleAfterDropMs = -1;
    int generateDoneAfterMs = -1;

    // What the service was asked, for precise checks beyond the trace.
    struct OpenRequest {
        std::uint32_t device, apiVersion, privileges, mediaModes;
    };
    std::vector<OpenRequest> opens;
    std::vector<std::uint32_t> negotiatedDevices;
    QString appName;

    // Event injection: each is noted in the trace (offering, ring<r>, connected,
    // disconnected, idle, generated, key<k>, callerid) and goes to the callback
    // at once. `deliver` sends a raw event and notes nothing.
    void deliver(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1, std::uint32_t p2 = 0,
                 std::uint32_t p3 = 0);
    // A new call on line device d: its call info names the line; OFFERING follows.
    void offer(int device, std::uint32_t hCall);
    void ring(int device, std::uint32_t count);
    // A call dialled to `number` on a phone of line device d (noted "dialling").
    void dialledOnExtension(int device, std::uint32_t hCall, const QString& number);
    void connected(std::uint32_t hCall);
    void disconnected(std::uint32_t hCall);
    void idle(std::uint32_t hCall);
    void generateDone(std::uint32_t hCall);
    void digit(std::uint32_t hCall, QChar key);
    void callerId(std::uint32_t hCall, std::uint32_t infoState = tapi::LINECALLINFOSTATE_CALLERID);
    bool initialized() const { return bool(m_callback); }

    static std::uint32_t lineHandle(int device)
    {
        return 0x100u + static_cast<std::uint32_t>(device);
    }

    // TelephonyService.
    std::int32_t lineInitialize(LineCallbackFn callback, const QString& appName,
                                std::uint32_t& hLineApp, std::uint32_t& deviceCount) override;
    std::int32_t lineNegotiateAPIVersion(std::uint32_t hLineApp, std::uint32_t device,
                                         std::uint32_t lowVersion, std::uint32_t highVersion,
                                         std::uint32_t& apiVersion) override;
    std::int32_t lineOpen(std::uint32_t hLineApp, std::uint32_t device, std::uint32_t& hLine,
                          std::uint32_t apiVersion, std::uint32_t instance,
                          std::uint32_t privileges, std::uint32_t mediaModes) override;
    std::int32_t lineSetStatusMessages(std::uint32_t hLine, std::uint32_t lineStates,
                                       std::uint32_t addressStates) override;
    std::int32_t lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info) override;
    std::int32_t lineAnswer(std::uint32_t hCall) override;
    std::int32_t lineDrop(std::uint32_t hCall) override;
    std::int32_t lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall, const QString& number,
                              std::uint32_t countryCode) override;
    std::int32_t lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes) override;
    std::int32_t lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                    const QString& digits, std::uint32_t durationMs) override;
    std::int32_t lineDeallocateCall(std::uint32_t hCall) override;

private:
    void noteCallOp(const QString& op, std::uint32_t hCall);
    void later(int delayMs, std::function<void()> work);

    CallTrace& m_trace;
    LineCallbackFn m_callback;
    std::map<std::uint32_t, LineCallInfo> m_calls; // offered calls by handle
    std::vector<OneShot> m_later;                  // events of `clock` still to come
};

// Just enough of the call's wave-in device for the call states: a reset is noted
// as "reset" (with the handle when it is not the one the test expects).
class FakeAudio : public RefusingAudio {
public:
    explicit FakeAudio(CallTrace& trace) : m_trace(trace) {}
    std::vector<std::uint32_t> resets;

    std::int32_t waveInReset(std::uint32_t handle) override
    {
        resets.push_back(handle);
        m_trace.add(QStringLiteral("reset"));
        return 0;
    }

private:
    CallTrace& m_trace;
};
