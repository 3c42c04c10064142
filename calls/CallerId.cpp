#include "calls/CallerId.h"

#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/TelephonyService.h"
#include "calls/CallBlocking.h"
#include "dialer/PhoneBook.h"
#include "records/NumberRecords.h"

namespace {

constexpr qsizetype kVariableAreaBytes = 2001;

// False when the field could not have fit the call information's variable area.
[[nodiscard]] bool ReadField(const QString& field, QString& text)
{
    if (field.toUtf8().size() > kVariableAreaBytes)
        return false;
    const qsizetype end = field.indexOf(QChar(0));
    text = end < 0 ? field : field.left(end);
    return true;
}

} // namespace

void OnCallerId(Core& core, const PhoneBook& phoneBook, int n, CallBlocking* blocking)
{
    LineTable& lt = core.lineTable;
    const std::uint32_t hCall = lt.line[static_cast<std::size_t>(n)].hCall;
    core.hooks.ClearCallerIdPopup();
    LineCallInfo info;
    if (!core.telephony || core.telephony->lineGetCallInfo(hCall, info) != 0)
        return;

    const QString unknown = QStringLiteral("UNKNOWN");
    QString number = unknown;
    if ((info.callerIdFlags & tapi::LINECALLPARTYID_ADDRESS) && !ReadField(info.callerId, number))
        return;
    lt.callerNumber = number;
    QString name = unknown;
    if ((info.callerIdFlags & tapi::LINECALLPARTYID_NAME) && !ReadField(info.callerIdName, name))
        return;
    lt.callerName = name;

    for (LineState& line : lt.line)
        if (line.hCall == hCall)
            line.callerSuffix = u'~' + number;
    core.LogStatus(QStringLiteral("CallerID:") + number);

    // Every match is journaled; the last one names the caller on the pop-up.
    QString shownName = name;
    const QStringList entryNames = phoneBook.FindNames(number);
    for (const QString& entryName : entryNames) {
        core.LogStatus(entryName);
        shownName = entryName;
    }

    // One rewrite of the settings file for the last caller and the records.
    core.settings.beginBatch();
    core.settings.WriteSetting(QStringLiteral("Config"), QStringLiteral("Last_CallerID"), number);
    core.hooks.PutDialOutNumber(number);
    AddReceivedNumber(core.settings, number);
    core.settings.endBatch();

    if (blocking) {
        CallerIdentity caller{number, name, CallerIdentity::Absence::None};
        if (!(info.callerIdFlags & tapi::LINECALLPARTYID_ADDRESS)) {
            if (info.callerIdFlags & tapi::LINECALLPARTYID_BLOCKED)
                caller.absence = CallerIdentity::Absence::Withheld;
            else if (info.callerIdFlags &
                     (tapi::LINECALLPARTYID_OUTOFAREA | tapi::LINECALLPARTYID_UNAVAIL))
                caller.absence = CallerIdentity::Absence::OutOfArea;
        }
        if (blocking->Screen(n, caller, !entryNames.isEmpty()))
            return;
    }

    // Last, because the pop-up lets pending events run while it restarts its timer.
    core.hooks.ShowCallerIdPopup(n, number, shownName);
}
