#pragma once

#include "app/CallRows.h"
#include "app/RemoteCalls.h"
#include "app/Startup.h"
#include "audio/RecordingPipeline.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "calls/CallBlocking.h"
#include "calls/CallStates.h"
#include "calls/CallerIdPopup.h"
#include "calls/Keypad.h"
#include "calls/RingCadence.h"
#include "config/SetupDialog.h"
#include "dialer/DialOut.h"
#include "dialer/PhoneBook.h"
#include "messages/Messages.h"
#include "playback/MediaPlayer.h"
#include "playback/RecordingPlayer.h"
#include "records/Retention.h"
#include "rules/Away.h"
#include "rules/GreetingChooser.h"
#include "rules/RingRules.h"
#include "telephony/TelephonyFactory.h"
#include "web/WebServer.h"

#include <QStringList>
#include <memory>

class Clock;
class CaptureConversion;

// The whole program without its windows: the settings store, the journal, the
// core, start-up and shutdown, the line callback and call states, ring cadence,
// caller identity, setup dialog model, ring rules, the phone book and the
// recording pipeline, created here and joined through every hook. The windows
// add themselves to it (they install the hooks that only a window can answer:
// FrontEndHooks); a headless front end (tests, scripted runs) installs the same
// hooks without windows.
//
// Lifetime: the clock outlives the program; the program outlives every window and
// front end that refers to it.
class Program {
public:
    // `backend` provides the lines and their audio; a null `conversion` records
    // with our TrueSpeech encoder; a null `mediaPlayer` plays on no sound device.
    Program(Clock& clock, const QString& dataFolder, const QString& settingsFile,
            TelephonyBackend backend, std::unique_ptr<CaptureConversion> conversion = {},
            std::unique_ptr<MediaPlayer> mediaPlayer = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The hooks a front end answers: whatever needs a window, a person or the
    // process (calibration window, Exit, the modal setup dialog, captions,
    // minimising, leaving the event loop).
    static const QStringList& FrontEndHooks();
    // Names of hooks nothing is installed in. Empty once a front end is added.
    QStringList missingHooks() const;

    // Starts the scenario of a scripted run, once the main window has loaded.
    void startScenario();

    // A notification's Play: chooses the recording `name` in the record lists
    // and plays it as a double click on its entry does (an unheard message
    // becomes heard). False when neither list holds it any more.
    bool playRecording(const QString& name);
    // What the catalogue knows of the recording `name` (the name sent with the
    // caller's identity, the line); empty when it has no row for it.
    RecordingCall recordingCall(const QString& name);
    // A notification's Call back: the dial-out window's number becomes `number`.
    void callBack(const QString& number);

    // The main window's journal roll (every 60000 ms) and automatic shutdown
    // (`Timer6`: 1000 ms once enabled, then presses Exit).
    Timer& timLog() { return *m_timLog; }
    Timer& Timer6() { return *m_timer6; }

    ScenarioRunner* scenario() { return backend.scenario.get(); }

    // In construction order: each part may refer to the ones above it.
    Clock& clock;
    SettingsStore settings;
    StatusJournal journal;
    TelephonyBackend backend;
    Core core;
    Startup startup;
    RingCadence rings;
    CallStates calls;
    SetupDialog setupModel;
    RingRules ringRules;
    PhoneBook phoneBook; // PhoneBook.txt of the data folder, read at start-up
    // Blocked.txt and Allowed.txt, read with the phone book, and the screening
    // of each call against them.
    CallerLists callerLists;
    CallBlocking blocking;
    // Which greeting an answered caller hears (Greetings.txt, Away, the
    // caller's greeting), and whether the call ends after it.
    GreetingChooser greetings;
    // [Greetings] AwayUntil, which ends by itself when its time has come.
    Away away;
    Keypad keypad;
    CallerIdPopup callerIdPopup; // frmPopCallID's rows and display time
    DialOut dialOut;             // frmDialOut's number, line, buttons and phone book lists
    std::unique_ptr<RecordingPipeline> recording;
    // The sound card's one player ("MyMedia"), and the main window's player panel
    // over it, playing the entry chosen in the record lists.
    std::unique_ptr<MediaPlayer> mediaPlayer;
    std::unique_ptr<RecordingPlayer> player;
    // Mails and notifications of new recordings, and the outbox.
    std::unique_ptr<Messages> messages;
    // The web pages, when the settings section "Web" enables them: started once
    // the record lists are loaded, so the first page already lists them.
    std::unique_ptr<WebServer> web;
    // The catalogue of calls and recordings (Parlowin.sqlite), and the row of
    // each call the lines report; opened with the record lists.
    std::unique_ptr<CallRows> callRows;
    // The retention rules over the catalogue's recordings: at start-up, once
    // the rows follow the folder, and once a day after.
    std::unique_ptr<Retention> retention;
    // The owner's calls: the PIN, its lock-out and the listening by phone.
    std::unique_ptr<RemoteCalls> remote;

private:
    void installHooks();
    void installDiskGuard();
    void startWeb();

    std::unique_ptr<Timer> m_timLog;
    std::unique_ptr<Timer> m_timer6;
};
