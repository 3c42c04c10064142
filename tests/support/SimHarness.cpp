/*
 * Drives simulated telephone lines on a test clock and records what they report. The constructor
 * registers one callback, which turns each message into a short name with its time, adds it to the
 * trace and then passes it to the test's optional `react` hook. Lines must be opened through
 * open(), or by hand, before ring reports can be expected, since TAPI sends those only to lines
 * that asked.
 */
#include "tests/support/SimHarness.h"

using namespace tapi;

namespace {

// Unlisted call states keep their hexadecimal value, so 0x400 reads "state:400". For a device
// state the third parameter is the ring count, which holds because open() subscribes to ringing
// only.
QString EventName(std::uint32_t msg, std::uint32_t p1, std::uint32_t p3)
{
    switch (msg) {
    case LINE_CALLSTATE:
        switch (p1) {
        case LINECALLSTATE_OFFERING:
            return QStringLiteral("offering");
        case LINECALLSTATE_CONNECTED:
            return QStringLiteral("connected");
        case LINECALLSTATE_DISCONNECTED:
            return QStringLiteral("disconnected");
        case LINECALLSTATE_IDLE:
            return QStringLiteral("idle");
        case LINECALLSTATE_DIALING:
            return QStringLiteral("dialing");
        case LINECALLSTATE_PROCEEDING:
            return QStringLiteral("proceeding");
        case LINECALLSTATE_BUSY:
            return QStringLiteral("busy");
        default:
            return QStringLiteral("state:%1").arg(p1, 0, 16);
        }
    case LINE_LINEDEVSTATE:
        return QStringLiteral("ring%1").arg(p3);
    case LINE_CALLINFO:
        return QStringLiteral("callinfo");
    case LINE_MONITORDIGITS:
        // The digit is a character in the low word: 0x35 gives "digit:5".
        return QStringLiteral("digit:") + QChar(static_cast<char16_t>(p1 & 0xFFFF));
    case LINE_GENERATE:
        return p1 == LINEGENERATETERM_DONE ? QStringLiteral("generate:done")
                                           : QStringLiteral("generate:cancel");
    default:
        return QStringLiteral("msg:%1").arg(msg);
    }
}

} // namespace

SimHarness::SimHarness(std::vector<SimDeviceConfig> devices) : lines(clock, std::move(devices))
{
    // The callback captures `this`, so the harness must stay at its address while the lines can
    // still call it.
    lines.lineInitialize(
        [this](std::uint32_t hDevice, std::uint32_t msg, std::uint32_t, std::uint32_t p1,
               std::uint32_t p2, std::uint32_t p3) {
            // Counts callbacks in progress: `deepest` above 1 shows that a message arrived while
            // another was still being handled.
            ++depth;
            deepest = std::max(deepest, depth);
            lastDevice = hDevice;
            lastParam1 = p1;
            lastParam2 = p2;
            lastParam3 = p3;
            // Traced before `react` runs, so messages that `react` sets off come after their
            // cause.
            trace.push_back(EventName(msg, p1, p3) + u'@' + QString::number(clock.nowMs()));
            if (react)
                react(hDevice, msg, p1, p3);
            --depth;
        },
        QStringLiteral("Parlowin"), hLineApp, deviceCount);
}

std::uint32_t SimHarness::open(int device)
{
    // Results are not checked here; a refusal that leaves the handle unwritten returns 0.
    std::uint32_t hLine = 0;
    lines.lineOpen(hLineApp, static_cast<std::uint32_t>(device), hLine, 0x30000, 0,
                   LINECALLPRIVILEGE_MONITOR_OWNER, LINEMEDIAMODE_AUTOMATEDVOICE);
    lines.lineSetStatusMessages(hLine, LINEDEVSTATE_RINGING, 0);
    return hLine;
}
