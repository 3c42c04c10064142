#include "calls/CallerId.h"

#include "base/CallerText.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/TelephonyService.h"
#include "calls/CallBlocking.h"
#include "dialer/PhoneBook.h"
#include "records/NumberRecords.h"

namespace {

constexpr qsizetype kVariableAreaBytes = 2001;

// A field as the call information's byte buffer holds it: ended at its first
// NUL and cut to the variable area, so an overlong name costs the caller the
// rest of the name, never the number or the screening; and cleaned, once for
// every line kind, before anything keeps or shows it.
QString ReadField(const QString& field)
{
    const qsizetype end = field.indexOf(QChar(0));
    return CutToUtf8Bytes(CallerIdentityText(end < 0 ? field : field.left(end)),
                          kVariableAreaBytes);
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
    const QString number =
        info.callerIdFlags & tapi::LINECALLPARTYID_ADDRESS ? ReadField(info.callerId) : unknown;
    lt.callerNumber = number;
    const QString name =
        info.callerIdFlags & tapi::LINECALLPARTYID_NAME ? ReadField(info.callerIdName) : unknown;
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

    // Only a caller the screening let through rings the house's phones of an
    // exchange line; other lines have none.
    (void)core.telephony->lineRingExtensions(hCall, number == unknown ? QString() : number,
                                             shownName == unknown ? QString() : shownName);

    // Last, because the pop-up lets pending events run while it restarts its timer.
    core.hooks.ShowCallerIdPopup(n, number, shownName);
}
