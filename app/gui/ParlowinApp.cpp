#include "app/gui/ParlowinApp.h"

#include "app/Core.h"
#include "app/DataFolder.h"
#include "app/MessageBox.h"
#include "app/QtClock.h"
#include "app/Startup.h"
#include "app/StatusJournal.h"
#include "app/frmLanguage.h"
#include "app/frmMain.h"
#include "app/frmMsg.h"
#include "app/frmSplash.h"
#include "app/gui/QtMessagePresenter.h"
#include "audio/CaptureRecovery.h"
#include "audio/RecordingPipeline.h"
#include "audio/TrueSpeechCaptureConversion.h"
#include "audio/TrueSpeechConversion.h"
#include "config/SettingsStore.h"
#include "config/SetupDialog.h"
#include "config/frmSetup.h"
#include "records/RecordLists.h"
#include "rules/RingRules.h"
#include "telephony/CallOperations.h"
#include "telephony/CallStates.h"
#include "telephony/LineSetup.h"
#include "telephony/RingCadence.h"
#include "telephony/TelephonyFactory.h"
#include "telephony/TelephonyService.h"
#include "telephony/sim/ScenarioRunner.h"

#include <QApplication>
#include <QLockFile>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT end the program the way Exit does, so scripted runs and
// service managers leave a closed journal behind. The handler only writes one
// byte; the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> watchTerminationSignals(std::function<void()> onSignal)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [f = std::move(onSignal)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        f();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return notifier;
}

// The subsystems of one run, alive from the main window's load to the end.
struct Subsystems {
    explicit Subsystems(Core& core)
        : rings(core), calls(core, rings), setupModel(core), ringRules(core)
    {
    }
    RingCadence rings;
    CallStates calls;
    SetupDialog setupModel;
    RingRules ringRules;
    std::unique_ptr<RecordingPipeline> recording;
    QPointer<frmSetup> setupWindow;
};

// Where the other subsystems join the start-up, the shutdown and the main window.
void wireSubsystems(Core& core, StartupHooks& hooks, frmMain& main, Subsystems& sub)
{
    sub.calls.InstallHooks();
    sub.setupModel.Install();
    sub.ringRules.Install();
    core.hooks.SendStarTone = [&core](int n) { SendStarTone(core, n); };

    // Telephony.
    hooks.InitTapi = [&core, &sub] {
        const std::int32_t result =
            InitTapi(core, [&sub](std::uint32_t hDevice, std::uint32_t msg, std::uint32_t instance,
                                  std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
                sub.calls.LineCallback(hDevice, msg, instance, p1, p2, p3);
            });
        // Without the service no line can be watched: the program ends once the
        // box has been seen, and the load stops at its next step.
        if (result != 0 && core.hooks.PressExit)
            core.hooks.PressExit();
    };
    hooks.SetPickupInterval = [&sub](int line, int intervalMs) {
        sub.rings.Timer1(line).setInterval(intervalMs);
    };
    hooks.OpenLines = [&core] { OpenLines(core); };
    hooks.CloseLine = [&core](int line) {
        core.telephony->lineClose(core.lineTable.line[static_cast<std::size_t>(line)].hLine);
    };
    hooks.LineShutdown = [&core] { core.telephony->lineShutdown(core.lineTable.hLineApp); };

    // Setup dialog.
    const auto openSetup = [&core, &main, &sub] {
        frmSetup window(core, sub.setupModel, &main);
        sub.setupWindow = &window;
        if (IsUnattended()) {
            // Like a message box: closed with its default (Exit, nothing saved).
            WriteMessageToStderr({QStringLiteral("Exit"), window.windowTitle()});
            QTimer::singleShot(1000, &window, [&window] { window.reject(); });
        }
        window.exec();
    };
    hooks.ShowSetupDialog = openSetup;
    main.cmdParam_Click = openSetup;
    hooks.CloseSetupDialog = [&sub] {
        if (sub.setupWindow)
            sub.setupWindow->reject();
    };

    // Ring rules.
    hooks.LoadRingRules = [&sub] { sub.ringRules.LoadRingRules(); };

    // Recording pipeline, TrueSpeech and the record lists.
    sub.recording = InstallRecording(core, std::make_unique<TrueSpeechCaptureConversion>());
    RecordLists& lists = sub.recording->lists;
    const auto mirrorLists = [&main, &lists] {
        main.setRecordLists(lists.lstLastTen(), lists.lastTenIndex(), lists.lstUnread(),
                            lists.unreadIndex());
    };
    QObject::connect(&lists, &RecordLists::listsChanged, &main, mirrorLists);
    QObject::connect(&lists, &RecordLists::selectionChanged, &main, mirrorLists);
    hooks.LoadRecordLists = [&core, &lists] {
        lists.LoadRecordLists();
        // Calls cut short by a crash or power loss become recordings before
        // anything new is recorded into the same capture files.
        RecoverCaptures(core);
    };
    main.onRecordClicked = [&lists](bool fromUnread, int index) {
        lists.select(fromUnread, index);
    };
    main.onDelete = [&lists](bool fromUnread, int index) { lists.DeleteEntry(fromUnread, index); };
    hooks.FindTrueSpeechDriver = [] { trueSpeechConversion::FindTrueSpeechDriver(); };
}

} // namespace

int ParlowinApp::run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlowin"));
    // The splash and the language window close before the main window shows; the
    // program ends only through its shutdown.
    QApplication::setQuitOnLastWindowClosed(false);

    QtClock clock;
    InstallQtMessagePresenter(clock);

    const QString folder = DataFolder::path();
    if (QString reason = Startup::PrepareDataFolder(folder); !reason.isEmpty()) {
        ShowMessage(QStringLiteral("Parlowin cannot start: the data folder %1 cannot be used.\n%2")
                        .arg(folder, reason),
                    QStringLiteral("Parlowin"), MessageIcon::Critical);
        return 1;
    }
    // One copy per data folder: a user's own copies meet here, and tests with their
    // own temporary folder never block each other. A copy that crashed leaves a
    // stale lock, which QLockFile recognises by its dead process.
    QLockFile lock(folder + QStringLiteral("/Parlowin.lock"));
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError) {
            ShowMessage(QStringLiteral("Parlowin Is Already Running"), QStringLiteral("Parlowin"));
            return 0;
        }
        ShowMessage(QStringLiteral("Parlowin cannot start: the file %1 cannot be created.")
                        .arg(folder + QStringLiteral("/Parlowin.lock")),
                    QStringLiteral("Parlowin"), MessageIcon::Critical);
        return 1;
    }

    // A scripted run must never wait for a person: every box answers itself.
    const QString script = SimScriptFromEnvironment();
    if (!script.isEmpty())
        SetUnattended(true);
    TelephonyBackend backend;
    if (const QString error = CreateTelephonyBackend(clock, script, backend); !error.isEmpty()) {
        const QByteArray line = error.toUtf8() + "\n";
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        return 2;
    }

    SettingsStore settings(DataFolder::settingsFile(), folder + QStringLiteral("/settings.txt"));
    StatusJournal journal(clock, folder);
    Core core(clock, settings, journal, folder);
    core.telephony = backend.telephony();
    core.audio = backend.audio();
    Startup startup(core);
    std::unique_ptr<Subsystems> subsystems;
    std::unique_ptr<frmMain> mainWindow;
    std::unique_ptr<frmMsg> messageWindow;
    std::unique_ptr<frmSplash> splash;
    std::unique_ptr<frmLanguage> language;

    startup.hooks().EndProcess = [] { QCoreApplication::exit(0); };

    const auto showMainWindow = [&] {
        mainWindow = std::make_unique<frmMain>(core, startup);
        messageWindow = std::make_unique<frmMsg>(clock, mainWindow->Timer6());
        core.hooks.ShowCalibrationNotice = [&](const QString& text) {
            messageWindow->ShowNotice(text);
        };
        core.hooks.ShowCalibrationMessage = [&](const QString& text) {
            messageWindow->ShowCompleted(text);
        };
        core.hooks.PressExit = [&] { mainWindow->cmdExit->click(); };
        subsystems = std::make_unique<Subsystems>(core);
        wireSubsystems(core, startup.hooks(), *mainWindow, *subsystems);
        if (!mainWindow->Form_Load()) {
            if (!startup.ending())
                QCoreApplication::exit(1);
            return;
        }
        if (backend.scenario)
            backend.scenario->start(core);
    };

    const auto notifier = watchTerminationSignals([&] {
        if (mainWindow)
            mainWindow->cmdExit->click();
        else
            startup.Shutdown();
    });

    // Declared after what their work touches, so they are cancelled before it goes.
    OneShot mainWindowShown;
    OneShot languageAnswered;
    const auto showMainWindowLater = [&] { mainWindowShown = clock.singleShot(0, showMainWindow); };
    if (startup.ProgramEntry() == Startup::Entry::LanguageWindow) {
        language = std::make_unique<frmLanguage>(core, showMainWindowLater);
        language->show();
        if (IsUnattended()) {
            // Like a message box: answered with its default choice after a second.
            WriteMessageToStderr({QStringLiteral("English"), QStringLiteral("Select Language")});
            languageAnswered = clock.singleShot(1000, [&] { language->Command1->click(); });
        }
    } else {
        splash = std::make_unique<frmSplash>(clock, showMainWindowLater);
        splash->show();
    }

    const int code = QApplication::exec();
    SetMessagePresenter({});
    journal.Close();
    return code;
}
