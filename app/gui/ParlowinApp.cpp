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
#include "config/SettingsStore.h"

#include <QApplication>
#include <QLockFile>
#include <QPushButton>
#include <QSocketNotifier>
#include <csignal>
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

// Where the other subsystems join the start-up, the shutdown and the main window.
// Each is installed by the subsystem's own wiring; until then the step is skipped.
void wireSubsystems(Core& core, StartupHooks& hooks, frmMain& main)
{
    (void)core;
    (void)hooks;
    (void)main;
    // Telephony: hooks.InitTapi, hooks.OpenLines, hooks.SetPickupInterval (the
    // line's pickup timer), hooks.CloseLine, hooks.LineShutdown, core.telephony.
    // Setup dialog: core.hooks.LoadSetupDialog, hooks.ShowSetupDialog,
    // hooks.CloseSetupDialog, main.cmdParam_Click.
    // First-run notes and about box: hooks.ShowFirstRunNotes, main.cmdHelp_Click.
    // Recording pipeline and TrueSpeech: hooks.FindTrueSpeechDriver, core.audio.
    // Record lists: hooks.LoadRecordLists, core.recordLists; mirror its lists with
    // main.setRecordLists and forward main.onRecordClicked / onPlay / onDelete.
    // Player: hooks.ClosePlayer. Dial-out and phone book: hooks.CloseDialOut,
    // hooks.LoadPhoneBook, main.cmdDialOut_Click. Ring rules: hooks.LoadRingRules.
    // Log viewer and backup: main.cmdLog_Click, main.onPrintLog, main.cmdBackup_Click.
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

    SettingsStore settings(DataFolder::settingsFile(), folder + QStringLiteral("/settings.txt"));
    StatusJournal journal(clock, folder);
    Core core(clock, settings, journal, folder);
    Startup startup(core);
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
        wireSubsystems(core, startup.hooks(), *mainWindow);
        if (!mainWindow->Form_Load() && !startup.ending())
            QCoreApplication::exit(1);
    };

    const auto notifier = watchTerminationSignals([&] {
        if (mainWindow)
            mainWindow->cmdExit->click();
        else
            startup.Shutdown();
    });

    if (startup.ProgramEntry() == Startup::Entry::LanguageWindow) {
        language =
            std::make_unique<frmLanguage>(core, [&] { clock.singleShot(0, showMainWindow); });
        language->show();
        if (IsUnattended()) {
            // Like a message box: answered with its default choice after a second.
            WriteMessageToStderr({QStringLiteral("English"), QStringLiteral("Select Language")});
            clock.singleShot(1000, [&] { language->Command1->click(); });
        }
    } else {
        splash = std::make_unique<frmSplash>(clock, [&] { clock.singleShot(0, showMainWindow); });
        splash->show();
    }

    const int code = QApplication::exec();
    SetMessagePresenter({});
    journal.Close();
    return code;
}
