#pragma once

#include "base/Hook.h"
#include "base/LineTable.h"
#include "base/PhoneRegistration.h"
#include "base/TextTable.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class Clock;
class SettingsStore;
class StatusJournal;
class TelephonyService;
class AudioService;
class RecordLists;

// What the setup dialog's load step publishes for the rest of the program: the
// device row text of each line and the rings field, which the call-state handler
// reads at each offered call.
struct SetupValues {
    std::array<QString, kLineCount> txtLine; // device row texts (voice name, "No Line", ...)
    QString txtRings;                        // the rings field as typed
    bool loaded = false;
};

// Operations a subsystem offers to the others. The program's assembly (Program)
// installs every one; calling one left empty is reported (Hook.h), so a subsystem
// tested alone gets stand-ins for exactly the hooks it reaches.
struct CoreHooks {
    // Every hook below joins this list as it is declared (Program::missingHooks).
    HookList all;

    // Recording pipeline. StartRecording names the file by `kind` ("A", "M",
    // "O") and `number` (as received or dialled, "" when none); it is false when
    // the line's capture is still live (the start was refused and journaled).
    Hook<bool(int line, const QString& kind, const QString& number)> StartRecording{
        all, "StartRecording"};
    // The one way to end a line's recording, whoever ends it (the call's end, the
    // keypad, the dial-out window, the time limit): the capture then closes with
    // the buffer the device hands back.
    Hook<void(int line)> StopRecording{all, "StopRecording"};
    Hook<void(int line)> StartGreeting{all, "StartGreeting"};
    // The call is gone: the greeting's playback and its end timer `Timer3` stop.
    Hook<void(int line)> StopGreeting{all, "StopGreeting"};
    // Call states: generate the "*" tone on the line once the greeting has played
    // to call `hCall`; the answered call's recording follows when the tone is
    // done, refused, or not reported within two seconds. Nothing when that call
    // is no longer the line's connected call.
    Hook<void(int line, std::uint32_t hCall)> SendStarTone{all, "SendStarTone"};
    // Caller identity: a LINE_CALLINFO with caller-id state arrived for the line.
    Hook<void(int line)> OnCallerId{all, "OnCallerId"};
    // The caller identity pop-up `frmPopCallID`: grey the rows of every line (they
    // keep their captions); then fill the row of `line` with the caller's number
    // and the name to show (the phone book's, else the network's) and, when
    // lineTable.popCallerId is 1, show the pop-up and restart its display time.
    // Filling loads the pop-up when it is not loaded, shown or not.
    Hook<void()> ClearCallerIdPopup{all, "ClearCallerIdPopup"};
    Hook<void(int line, const QString& number, const QString& name)> ShowCallerIdPopup{
        all, "ShowCallerIdPopup"};
    // The dial-out window's number field `txtDialOut` takes the caller's number
    // (the window is created, not shown, when it does not exist yet).
    Hook<void(const QString& number)> PutDialOutNumber{all, "PutDialOutNumber"};
    // Keypad: a LINE_MONITORDIGITS key arrived for the line.
    Hook<void(int line, QChar key)> OnDigit{all, "OnDigit"};
    // Plays a sound file once on the computer's sound output, asynchronously
    // (playback/OneShotSound.h): the keypad's prompts for the person at the computer.
    Hook<void(const QString& path)> PlayOneShotSound{all, "PlayOneShotSound"};
    // Windows: the calibration message window (shown with its text; it starts
    // the automatic shutdown itself), and pressing Exit.
    Hook<void(const QString& text)> ShowCalibrationMessage{all, "ShowCalibrationMessage"};
    // The same window at a calibration call's first ring: it closes itself after
    // 50 s and starts no shutdown.
    Hook<void(const QString& text)> ShowCalibrationNotice{all, "ShowCalibrationNotice"};
    // That notice closes: its call stopped ringing before the calibration was done.
    Hook<void()> CloseCalibrationNotice{all, "CloseCalibrationNotice"};
    Hook<void()> PressExit{all, "PressExit"};
    // Per-line timers owned by other subsystems that the call states stop or start:
    // the recording limit `Timer2`, the end of greeting `Timer3`, and the dial-out
    // window's `Timer1`, which re-enables its buttons once the recording has ended.
    Hook<void(int line)> DisableTimer2{all, "DisableTimer2"};
    Hook<void(int line)> DisableTimer3{all, "DisableTimer3"};
    Hook<void(int line)> EnableDialOutTimer1{all, "EnableDialOutTimer1"};
    // The far end of the call the dial-out window dialled on the line is busy or
    // did not answer: the window shows the text (as journaled) until the next Dial.
    Hook<void(int line, const QString& text)> ShowDialOutFarEnd{all, "ShowDialOutFarEnd"};
    // Telephony: hang the line's call up 500 ms from now (`timDropCall`), after a
    // recording was stopped by the keypad, the time limit or the dial-out window.
    Hook<void(int line)> EnableDropCall{all, "EnableDropCall"};
    // The setup dialog's load step (lists devices, fills `setup`); run again
    // whenever a field is read while the dialog is not loaded.
    Hook<void()> LoadSetupDialog{all, "LoadSetupDialog"};
    // "Block caller" in a window: the number joins the block list.
    Hook<void(const QString& number)> BlockCaller{all, "BlockCaller"};
    // Ring rules: may replace lineTable.ringsToAnswer for the call just offered.
    Hook<void()> ApplyRingRules{all, "ApplyRingRules"};
    // The house's phones of an exchange line and where they registered, for
    // Setup's SIP page and the web page (empty without one).
    Hook<std::vector<PhoneRegistration>()> PhoneRegistrations{all, "PhoneRegistrations"};
};

// The process-wide state and services every part of the program leans on. The
// windowed program builds one at start-up; tests build one on a fake clock and a
// temporary data folder.
struct Core {
    Core(Clock& c, SettingsStore& s, StatusJournal& j, QString folder)
        : clock(c), settings(s), journal(j), dataFolder(std::move(folder))
    {
    }

    Clock& clock;
    SettingsStore& settings;
    StatusJournal& journal;
    QString dataFolder; // no trailing slash
    TelephonyService* telephony = nullptr;
    AudioService* audio = nullptr;
    RecordLists* recordLists = nullptr; // the recent and unheard lists of the main window
    LineTable lineTable;
    TextTable texts;
    SetupValues setup;
    CoreHooks hooks;

    QString LoadText(int id) const { return texts.LoadText(id); }
    void LogStatus(const QString& text);
    QString dataFile(const QString& name) const { return dataFolder + u'/' + name; }
    // The rings field of the setup dialog, loading the dialog first when needed.
    QString txtRings();
};
