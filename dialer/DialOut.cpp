#include "dialer/DialOut.h"

#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/SettingsStore.h"
#include "base/TelephonyService.h"
#include "dialer/DialNumber.h"
#include "records/NumberRecords.h"

namespace {

const QString kConfig = QStringLiteral("Config");

} // namespace

DialOut::DialOut(Core& core, PhoneBook& phoneBook) : m_core(core), m_phoneBook(phoneBook)
{
    for (int n = 0; n < kLineCount; ++n) {
        auto& timer = m_timer1[static_cast<std::size_t>(n)];
        timer = core.clock.createTimer([this, n] { Timer1_Timer(n); });
        timer->setInterval(kTimer1Ms);
    }
}

DialOut::~DialOut() = default;

void DialOut::Open()
{
    setCombo1(m_core.settings.ReadSetting(kConfig, QStringLiteral("DialOut"), QStringLiteral("0")));
    txtDialOut = m_core.settings.ReadSetting(kConfig, QStringLiteral("Last_CallerID"), {});
    farEnd.clear();
    ReloadEntries();
    emit changed();
}

bool DialOut::MakeOutgoingCall(int n, const QString& number)
{
    LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    if (line.hLine == 0) {
        ShowMessage(m_core.LoadText(1070));
        return false;
    }
    QString digits;
    switch (ToDialString(number, digits)) {
    case DialNumberCheck::Empty:
        return false;
    case DialNumberCheck::Refused:
        ShowMessage(m_core.LoadText(1200) + u'\n' + number, QStringLiteral("Parlowin"),
                    MessageIcon::Exclamation);
        return false;
    case DialNumberCheck::Dialable:
        break;
    }
    if (!m_core.telephony)
        return false;
    // A refused request must not overwrite the handle of a call the line has.
    std::uint32_t hCall = 0;
    if (m_core.telephony->lineMakeCall(line.hLine, hCall, digits, 0) <= 0)
        return false;
    line.hCall = hCall;
    return true;
}

int DialOut::chosenLine()
{
    const QString text = m_combo1.trimmed();
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'3')
        return text[0].digitValue();
    ShowMessage(m_core.LoadText(1201), QStringLiteral("Parlowin"), MessageIcon::Exclamation);
    return -1;
}

bool DialOut::setCombo1(const QString& text)
{
    if (calling()) {
        // The window still shows what was typed; it goes back to the dialled line.
        if (text != m_combo1)
            emit changed();
        return text == m_combo1;
    }
    m_combo1 = text;
    return true;
}

void DialOut::setNumber(const QString& text)
{
    txtDialOut = text;
    emit changed();
}

void DialOut::cmdNum_Click(int digit)
{
    if (digit >= 0 && digit <= 9)
        setNumber(txtDialOut + QString::number(digit));
}

void DialOut::cmdComma_Click()
{
    setNumber(txtDialOut + u',');
}

void DialOut::cmdStar_Click()
{
    setNumber(txtDialOut + u'*');
}

void DialOut::cmdHash_Click()
{
    setNumber(txtDialOut + u'#');
}

void DialOut::cmdClear_Click()
{
    setNumber({});
}

void DialOut::cmdDial_Click()
{
    if (!cmdDialEnabled)
        return;
    const int n = chosenLine();
    if (n < 0)
        return;
    LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    const QString number = txtDialOut.trimmed();
    // The suffix is left alone when nothing is dialled: the line may be ringing
    // with a caller whose number is to name the recording.
    if (!MakeOutgoingCall(n, number))
        return;
    cmdDialEnabled = false;
    cmdDropEnabled = true;
    cmdExitEnabled = false;
    m_dialledLine = n;
    m_dialledCall = line.hCall;
    farEnd.clear();
    line.dialOutPending = -1;
    line.callerSuffix = u'~' + txtDialOut;
    AddMadeNumber(m_core.settings, number);
    line.autoAnswered = 0;
    emit changed();
}

void DialOut::cmdDrop_Click()
{
    if (!calling())
        return;
    const int n = m_dialledLine;
    const std::uint32_t dialledCall = m_dialledCall;
    setIdle();
    LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    // The dialled call may have ended by itself, and the line have taken a
    // caller since: that call and its recording are not ours to end.
    if (line.hCall != dialledCall)
        return;
    // A call dropped before it connected must not make the line's next picked-up
    // call an outgoing one.
    line.dialOutPending = 0;
    // Without a recording (busy, unanswered, dropped while ringing) there is
    // nothing to stop or to journal; the call is dropped all the same.
    if (line.recording != 0) {
        m_core.hooks.StopRecording(n);
        m_core.LogStatus(u'@' + m_core.LoadText(1033));
    }
    m_core.hooks.EnableDropCall(n);
}

bool DialOut::cmdExit_Click()
{
    const bool mayClose = cmdDialEnabled;
    if (!mayClose)
        ShowMessage(m_core.LoadText(1085));
    m_phoneBook.LoadPhoneBook();
    return mayClose;
}

void DialOut::Combo1_LostFocus()
{
    const QString text = m_combo1.trimmed();
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'3')
        m_core.settings.SaveConfig(kConfig, QStringLiteral("DialOut"), text);
}

void DialOut::EnableTimer1(int n)
{
    if (n >= 0 && n < kLineCount)
        Timer1(n).start(kTimer1Ms);
}

void DialOut::ShowFarEnd(int n, const QString& text)
{
    if (!calling() || n != m_dialledLine ||
        m_core.lineTable.line[static_cast<std::size_t>(n)].hCall != m_dialledCall)
        return;
    farEnd = text;
    emit changed();
}

void DialOut::Timer1_Timer(int n)
{
    if (m_core.lineTable.line[static_cast<std::size_t>(n)].recording != 0)
        return;
    Timer1(n).stop();
    setIdle();
}

void DialOut::setIdle()
{
    m_dialledLine = -1;
    m_dialledCall = 0;
    cmdDialEnabled = true;
    cmdDropEnabled = false;
    cmdExitEnabled = true;
    emit changed();
}

void DialOut::ReloadEntries()
{
    std::vector<PhoneBookEntry> entries;
    if (const Result r = m_phoneBook.ReadEntries(entries); !r)
        ShowMessage(r.error(), QStringLiteral("Parlowin"), MessageIcon::Exclamation);
    m_entries = std::move(entries);
    emit changed();
}

bool DialOut::AddEntry(const QString& name, const QString& tele)
{
    if (m_entries.size() >= std::size_t(kPhoneBookCapacity)) {
        ShowMessage(m_core.LoadText(1202), QStringLiteral("Parlowin"), MessageIcon::Exclamation);
        return false;
    }
    if (const Result r = m_phoneBook.AddEntry(name, tele); !r) {
        ShowMessage(m_core.LoadText(1203) + u'\n' + r.error(), QStringLiteral("Parlowin"),
                    MessageIcon::Exclamation);
        return false;
    }
    ReloadEntries();
    return true;
}

void DialOut::DeleteEntry(int index)
{
    if (index < 0 || std::size_t(index) >= m_entries.size())
        return;
    if (const Result r = m_phoneBook.DeleteEntry(index); !r)
        ShowMessage(m_core.LoadText(1203) + u'\n' + r.error(), QStringLiteral("Parlowin"),
                    MessageIcon::Exclamation);
    ReloadEntries();
}

void DialOut::SelectEntry(int index)
{
    if (index < 0 || std::size_t(index) >= m_entries.size())
        return;
    setNumber(m_entries[std::size_t(index)].teleText());
}
