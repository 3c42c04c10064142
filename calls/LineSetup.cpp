#include "calls/LineSetup.h"

#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/SettingsStore.h"
#include "calls/CallOperations.h"

namespace {

constexpr std::uint32_t kLowestApiVersion = 0x10003;  // 1.3
constexpr std::uint32_t kHighestApiVersion = 0x30000; // 3.0
constexpr int kReadyText[kLineCount] = {1021, 1025, 1028, 1031};
constexpr int kNoRingMessagesText[kLineCount] = {1022, 1026, 1029, 1032};

QString LineName(int n)
{
    return QStringLiteral("Line") + QString::number(n);
}

} // namespace

std::int32_t InitTapi(Core& core, LineCallbackFn lineCallback)
{
    LineTable& t = core.lineTable;
    if (!core.telephony) {
        ShowMessage(core.LoadText(1019), QStringLiteral("Parlowin"), MessageIcon::Critical);
        return tapi::LINEERR_UNINITIALIZED;
    }
    std::uint32_t deviceCount = 0;
    const std::int32_t result = core.telephony->lineInitialize(
        std::move(lineCallback), QStringLiteral("Parlowin"), t.hLineApp, deviceCount);
    if (result != 0) {
        ShowMessage(core.LoadText(1019), QStringLiteral("Parlowin"), MessageIcon::Critical);
        return result;
    }
    // Compared unsigned so that a count beyond 2^31 is clamped, not read as negative.
    t.lineDeviceCount = static_cast<std::int32_t>(std::min<std::uint32_t>(deviceCount, kLineCount));
    if (t.lineDeviceCount < 1)
        return 0;
    for (int i = 0; i < t.lineDeviceCount; ++i) {
        std::uint32_t version = 0;
        const std::int32_t r =
            core.telephony->lineNegotiateAPIVersion(t.hLineApp, static_cast<std::uint32_t>(i),
                                                    kLowestApiVersion, kHighestApiVersion, version);
        if (r != 0)
            version = 0;
        if (version > t.lineApiVersion)
            t.lineApiVersion = version;
    }
    return 0;
}

bool HasCompleteRingIntervals(const Core& core, int n)
{
    if (!IsLineIndex(n))
        return false;
    for (const std::int32_t interval : core.lineTable.line[n].ringInterval)
        if (interval <= 0)
            return false;
    return true;
}

void OpenLines(Core& core)
{
    LineTable& t = core.lineTable;
    QString selected[kLineCount];
    for (int n = 0; n < kLineCount; ++n)
        selected[n] =
            core.settings.ReadSetting(QStringLiteral("Config"), LineName(n), QStringLiteral("0"));

    for (int n = 0; n < kLineCount; ++n) {
        if (selected[n] != QStringLiteral("1"))
            continue;
        LineState& line = t.line[n];
        std::int32_t result = tapi::LINEERR_UNINITIALIZED;
        if (core.telephony) {
            std::uint32_t hLine = 0;
            result =
                core.telephony->lineOpen(t.hLineApp, static_cast<std::uint32_t>(n), hLine,
                                         t.lineApiVersion, static_cast<std::uint32_t>(n),
                                         tapi::LINECALLPRIVILEGE_MONITOR_OWNER, line.lineMediaMode);
            line.hLine = result < 0 ? 0 : hLine;
        }
        if (result < 0) {
            ShowMessage(LineName(n) + QStringLiteral(" Error:  ") + QString::number(result),
                        QStringLiteral("Parlowin"), MessageIcon::Critical);
        } else {
            core.LogStatus(core.LoadText(kReadyText[n]));
            // Without ring notifications the line still sees its calls, but cannot
            // count rings, calibrate or notice a pickup on an extension.
            if (core.telephony->lineSetStatusMessages(line.hLine, tapi::LINEDEVSTATE_RINGING, 0) !=
                0)
                ShowMessage(core.LoadText(kNoRingMessagesText[n]), QStringLiteral("Parlowin"),
                            n == 1 ? MessageIcon::None : MessageIcon::Critical);
        }
        if (!HasCompleteRingIntervals(core, n)) {
            line.ringInterval[0] = 0;
            ShowMessage(LineName(n) + QStringLiteral(": ") + core.LoadText(1023),
                        QStringLiteral("Setup"));
        }
    }
}
