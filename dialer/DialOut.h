#pragma once

#include "base/Clock.h"
#include "base/LineTable.h"
#include "dialer/PhoneBook.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct Core;

// The dial-out window without its widgets: the number field `txtDialOut`, the
// line choice `Combo1`, the states of `cmdDial`, `cmdDrop` and `cmdExit`, the
// per-line `Timer1` and the phone book lists. The window (frmDialOut) shows this
// model and forwards its clicks; a scripted run and the tests press the same
// buttons here. The model lives as long as the program, so a caller's number put
// into the field while the window is closed is there when it opens.
//
// States: Idle (Dial and Exit enabled) and Calling (Drop enabled), entered by a
// Dial whose call request the line accepted. Calling ends through Drop, or
// through `Timer1` (started once the outgoing call's recording has started)
// seeing that the recording has stopped. A call that is never answered (busy, no
// reply) stays in Calling until Drop; a line that reports it busy or unanswered
// has it shown in `farEnd`. While Calling the line choice is locked on the
// dialled line, and Drop ends the dialled call, never another line's; it
// journals the end of a recording only when one was running.
//
// Refused with a message before anything is dialled: a line choice outside 0..3,
// a line that is not open ("No Line"), and a number holding anything but dial
// characters (DialNumber.h). An empty number is refused without a message.
class DialOut : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimer1Ms = 1000;

    DialOut(Core& core, PhoneBook& phoneBook);
    ~DialOut() override;

    // Opening the window: Combo1 from `Config`/`DialOut` (default "0"),
    // txtDialOut from `Config`/`Last_CallerID`, the phone book lists from the file.
    void Open();

    QString txtDialOut;
    // What became of the last dialled call's far end ("Busy", "No Answer"), as the
    // journal says it; empty from each Dial on and when the window opens.
    QString farEnd;
    bool cmdDialEnabled = true;
    bool cmdDropEnabled = false;
    bool cmdExitEnabled = true;

    // Places the call: true when the line accepted the request (the call then
    // completes by itself); line.hCall receives the call's handle only then.
    [[nodiscard]] bool MakeOutgoingCall(int line, const QString& number);

    void setNumber(const QString& text);
    // The line choice as typed or picked. A change while Calling is refused (false)
    // and the window told to show the dialled line again.
    const QString& combo1() const { return m_combo1; }
    bool setCombo1(const QString& text);
    // A Dial was accepted and the window has not returned to Idle.
    bool calling() const { return m_dialledLine >= 0; }
    void cmdNum_Click(int digit);
    void cmdComma_Click();
    void cmdStar_Click();
    void cmdHash_Click();
    void cmdClear_Click();
    void cmdDial_Click();
    void cmdDrop_Click();
    // True when the window may close (nothing being dialled); either way the
    // phone book table is reloaded, so edits reach the caller-name lookup.
    [[nodiscard]] bool cmdExit_Click();
    // Combo1 losing the focus: a line choice 0..3 is stored as `Config`/`DialOut`.
    void Combo1_LostFocus();

    Timer& Timer1(int n) { return *m_timer1[static_cast<std::size_t>(n)]; }
    void Timer1_Timer(int n);
    // The outgoing call's recording has started on line n (or the call ended
    // before it could): Timer1(n) watches for its end.
    void EnableTimer1(int n);
    // The far end of the call dialled on line n is busy or did not answer. The
    // window stays Calling: Drop Call frees the line.
    void ShowFarEnd(int n, const QString& text);

    // The phone book as the window lists it, in record order.
    const std::vector<PhoneBookEntry>& entries() const { return m_entries; }
    void ReloadEntries();
    // Add appends after the listed entries; Delete removes entry `index`. A
    // failure (a full book, a file that cannot be written) is shown as a message
    // and changes nothing.
    [[nodiscard]] bool AddEntry(const QString& name, const QString& tele);
    void DeleteEntry(int index);
    // The number of entry `index`, blanks removed at both ends, into txtDialOut.
    void SelectEntry(int index);

signals:
    // Something the window shows has changed.
    void changed();
    // The program is ending: the window closes, whatever its state.
    void closeRequested();

private:
    [[nodiscard]] int chosenLine(); // -1 (after a message) when Combo1 is no line
    void setIdle();

    Core& m_core;
    PhoneBook& m_phoneBook;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timer1;
    std::vector<PhoneBookEntry> m_entries;
    QString m_combo1 = QStringLiteral("0");
    // The line and call of the accepted Dial; -1 and 0 while Idle.
    int m_dialledLine = -1;
    std::uint32_t m_dialledCall = 0;
};
