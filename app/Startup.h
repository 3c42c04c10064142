#pragma once

#include "base/Hook.h"
#include "base/Result.h"

#include <QString>
#include <functional>

struct Core;

// Operations of other subsystems that start-up and shutdown call at fixed points
// of their order. The program's assembly (Program) fills every one; calling an
// empty one is reported (Hook.h).
struct StartupHooks {
    // Every hook below joins this list as it is declared (Program::missingHooks).
    HookList all;

    // Main window load.
    Hook<void()> SetCaptions{all, "SetCaptions"}; // the main window's captions and tool tips
    Hook<void()> InitTapi{all, "InitTapi"};       // may end the program (see Startup::ending)
    Hook<void()> ShowFirstRunNotes{all, "ShowFirstRunNotes"}; // modal
    Hook<void()> ShowSetupDialog{all, "ShowSetupDialog"};     // modal; saving it presses Exit
    // The learnt first ring interval becomes the interval of the line's pickup
    // timer `Timer1`.
    Hook<void(int line, int intervalMs)> SetPickupInterval{all, "SetPickupInterval"};
    Hook<void()> OpenLines{all, "OpenLines"};
    Hook<void()> LoadRecordLists{all, "LoadRecordLists"};
    Hook<void()> LoadPhoneBook{all, "LoadPhoneBook"};
    Hook<void()> LoadRingRules{all, "LoadRingRules"};
    Hook<void()> MinimizeMainWindow{all, "MinimizeMainWindow"};
    Hook<void()> FindTrueSpeechDriver{all, "FindTrueSpeechDriver"};

    // Shutdown.
    Hook<void()> CloseSetupDialog{all, "CloseSetupDialog"};
    Hook<void()> CloseDialOut{all, "CloseDialOut"};
    Hook<void()> ClosePlayer{all, "ClosePlayer"};     // "close MyMedia"
    Hook<void(int line)> CloseLine{all, "CloseLine"}; // lineClose of an open line
    Hook<void()> LineShutdown{all, "LineShutdown"};
    // Ends the process once the shutdown is done (leaves the event loop).
    Hook<void()> EndProcess{all, "EndProcess"};
};

// Program entry, the main window's load sequence and the shutdown. Headless: the
// windows call into it and it reaches them only through the hooks.
class Startup {
public:
    enum class Entry { LanguageWindow, Splash };

    explicit Startup(Core& core);

    // Creates the data folder when missing and proves it writable.
    static Result PrepareDataFolder(const QString& folder);

    // Settles the interface language: an empty Config/Language asks for it in the
    // language window (which sets languageBase itself); any other value sets
    // languageBase and the normal start continues with the splash window.
    Entry ProgramEntry();

    // The main window's load steps in their order, writing the progress markers to
    // Steps.txt (a marker that cannot be written is reported once on standard
    // error and the load goes on). False when start-up stopped (a data folder or
    // journal failure, reported in one message box) or when a step ended the
    // program.
    [[nodiscard]] bool MainWindowLoad();

    // The main window's close request; never refused, runs once.
    void Shutdown();

    // True once the shutdown has begun: the load stops at its next step.
    bool ending() const { return m_ending; }

    StartupHooks& hooks() { return m_hooks; }
    const StartupHooks& hooks() const { return m_hooks; }

private:
    [[nodiscard]] bool fail(const QString& what, const QString& reason);
    [[nodiscard]] bool ensureFolder(const QString& name);
    [[nodiscard]] bool mark(const char* marker);
    void run(const Hook<void()>& hook);
    void readRingIntervals();
    void checkModems();
    // The line's device as it is known across restarts and ports; empty for a
    // line that is no device of its own.
    QString persistentDeviceName(int n) const;
    // The ring cadence line n keeps by itself (LineDevCaps::ringCadenceMs), or 0.
    std::int32_t fixedRingCadence(int n) const;

    Core& m_core;
    StartupHooks m_hooks;
    QByteArray m_steps;
    bool m_ending = false;
    bool m_shutDown = false;
    bool m_stepsFailed = false; // a marker could not be written (reported once)
};
