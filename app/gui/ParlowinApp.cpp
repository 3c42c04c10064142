#include "app/gui/ParlowinApp.h"

#include "app/Program.h"
#include "app/RecordingToolTip.h"
#include "app/frmAbout.h"
#include "app/frmHelp.h"
#include "app/frmLanguage.h"
#include "app/frmMain.h"
#include "app/frmMsg.h"
#include "app/frmSplash.h"
#include "app/frmTip.h"
#include "app/gui/DesktopIdentity.h"
#include "app/gui/DesktopNotifier.h"
#include "app/gui/QtMessagePresenter.h"
#include "app/gui/QtTranslations.h"
#include "audio/ArchiveCodec.h"
#include "base/DataFolder.h"
#include "base/MessageBox.h"
#include "base/QtClock.h"
#include "calls/frmPopCallID.h"
#include "config/frmGreeting.h"
#include "config/frmGreetingRules.h"
#include "config/frmGreetings.h"
#include "config/frmSetup.h"
#include "dialer/frmDialOut.h"
#include "messages/frmMessages.h"
#include "playback/frmBrows.h"
#include "playback/gui/QtOneShotSound.h"
#include "playback/gui/SaveAsPhoneAudio.h"
#include "playback/gui/SoundCardPlayer.h"
#include "records/RecordLists.h"
#include "records/frmBackup.h"
#include "records/frmViewLog.h"
#include "records/gui/LinePrinter.h"
#include "rules/frmBlockedCallers.h"
#include "telephony/TelephonyFactory.h"
#include "telephony/sim/ScenarioRunner.h"
#include "telephony/sim/SimLines.h"
#include "telephony/sim/frmSimLines.h"
#include "web/frmWebAccess.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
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

// The windows of one run, added to the assembled program once it exists.
struct Windows {
    std::unique_ptr<frmMain> main;
    std::unique_ptr<frmMsg> message;
    QPointer<frmSetup> setup;
    // A window of its own, not the main window's: the dial-out window, modal to
    // the main window, must leave the far end free to talk and hang up.
    std::unique_ptr<frmSimLines> simLines;
    std::unique_ptr<QtOneShotSound> sound;
    std::unique_ptr<frmPopCallID> popCallId;
    std::unique_ptr<DesktopNotifier> notifier;
};

// What only windows answer: the calibration window, Exit, the modal setup dialog
// and the lists and buttons of the main window.
void addWindows(Program& program, Windows& w)
{
    Core& core = program.core;
    StartupHooks& hooks = program.startup.hooks();
    w.main = std::make_unique<frmMain>(core, program.startup);
    w.message = std::make_unique<frmMsg>(program.clock, program.Timer6());
    frmMain& main = *w.main;
    core.hooks.ShowCalibrationNotice = [&w](const QString& text) { w.message->ShowNotice(text); };
    core.hooks.CloseCalibrationNotice = [&w] { w.message->CloseNotice(); };
    core.hooks.ShowCalibrationMessage = [&w](const QString& text) {
        w.message->ShowCompleted(text);
    };
    core.hooks.PressExit = [&main] { main.cmdExit->click(); };
    w.sound = std::make_unique<QtOneShotSound>();
    core.hooks.PlayOneShotSound = [&w](const QString& path) { w.sound->play(path); };

    const auto openSetup = [&program, &main, &w] {
        frmSetup window(program.core, program.setupModel, &main);
        w.setup = &window;
        window.openRecorder = [&program](QWidget* owner, const QString& file) {
            frmGreeting recorder(program.core, file, owner);
            recorder.exec();
        };
        const auto recorder = window.openRecorder;
        window.openGreetings = [&program, recorder](QWidget* owner) {
            frmGreetings page(program.core, program.greetings, program.away, owner);
            page.openRecorder = recorder;
            page.play = [&program](const QString& path) {
                program.core.hooks.PlayOneShotSound(path);
            };
            page.confirm = [&program, &page](const QString& question) {
                return QMessageBox::question(&page, program.core.LoadText(1481), question) ==
                       QMessageBox::Yes;
            };
            page.exec();
        };
        window.openGreetingRules = [&program, recorder](QWidget* owner) {
            GreetingsPage model(program.core, program.greetings);
            frmGreetingRules rules(program.core, model, owner);
            rules.openRecorder = recorder;
            rules.exec();
        };
        window.openBlockedCallers = [&program](QWidget* owner) {
            frmBlockedCallers lists(program.core, program.callerLists, owner);
            lists.exec();
        };
        window.openMessages = [&program](QWidget* owner) {
            frmMessages page(program.core, program.messages->mailer, owner);
            page.exec();
        };
        window.openWebAccess = [&program](QWidget* owner) {
            frmWebAccess page(program.core, owner);
            page.exec();
        };
        if (IsUnattended()) {
            // Like a message box: closed with its default (Exit, nothing saved).
            WriteMessageToStderr({QStringLiteral("Exit"), window.windowTitle()});
            QTimer::singleShot(1000, &window, [&window] { window.reject(); });
        }
        window.exec();
    };
    hooks.ShowSetupDialog = openSetup;
    main.cmdParam_Click = openSetup;
    hooks.CloseSetupDialog = [&w] {
        if (w.setup)
            w.setup->reject();
    };

    // The caller identity pop-up follows its model; the dial-out window opens
    // modally from the main window and closes itself when the program ends.
    w.popCallId = std::make_unique<frmPopCallID>(core, program.callerIdPopup);
    main.cmdDialOut_Click = [&program, &main] {
        frmDialOut window(program.core, program.dialOut, &main);
        window.exec();
    };

    RecordLists& lists = program.recording->lists;
    const auto mirrorLists = [&main, &lists] {
        main.setRecordLists(lists.lstLastTen(), lists.lastTenIndex(), lists.lstUnread(),
                            lists.unreadIndex());
    };
    main.onBlockCaller = [&core](const QString& number) { core.hooks.BlockCaller(number); };
    program.blocking.onCountChanged = [window = QPointer<frmMain>(&main)](int count) {
        if (window)
            window->setBlockedToday(count);
    };
    program.recording->guard.changed = [&program, window = QPointer<frmMain>(&main)] {
        if (window)
            window->setFreeSpace(program.recording->guard.statusText());
    };
    main.attachAway(program.away);
    main.describeRecord = [&program](const QString& name) {
        return RecordingToolTip(program.core, program.phoneBook, name,
                                program.recordingCall(name).sentName);
    };
    QObject::connect(&lists, &RecordLists::listsChanged, &main, mirrorLists);
    QObject::connect(&lists, &RecordLists::selectionChanged, &main, mirrorLists);
    main.onRecordClicked = [&lists](bool fromUnread, int index) {
        lists.select(fromUnread, index);
    };
    main.onDelete = [&lists](bool fromUnread, int index) { lists.DeleteEntry(fromUnread, index); };
    main.isKept = [&program](const QString& name) { return program.callRows->isKept(name); };
    main.onKeep = [&program](const QString& name, bool kept) {
        (void)program.callRows->keep(name, kept); // a name the catalogue lacks stays as it was
    };
    main.onSaveAs = [&program, &main, &lists](bool fromUnread, int index) {
        const QString name = (fromUnread ? lists.lstUnread() : lists.lstLastTen()).value(index);
        const NewRecording r = program.messages->describe(name, -1);
        (void)SaveRecordingAsPhoneAudio(&main, program.core, r.path, r.callerName);
    };

    main.cmdLog_Click = [&program, &main] {
        frmViewLog window(program.core, {}, &main);
        window.exec();
    };
    main.onPrintLog = [&program] {
        if (const Result printed = PrintLinesTo(program.journal.lines(), {}, program.core.texts);
            !printed)
            ShowMessage(program.core.LoadText(1351) + QStringLiteral("\n") + printed.error(),
                        QStringLiteral("Parlowin"), MessageIcon::Exclamation);
    };
    main.cmdBackup_Click = [&program, &main, &lists] {
        frmBackup window(program.core, &lists, &main);
        window.catalogue = &program.callRows->catalogue();
        window.codec = PhoneAudioArchiveCodec();
        window.moved = [&program](const QStringList& names, const QString& from,
                                  const QString& to) {
            program.callRows->recordingsMoved(names, from, to);
        };
        window.exec();
    };
    main.cmdHelp_Click = [&program, &main] {
        (void)ShowHelp(program.core, &main,
                       [](const QUrl& url) { return QDesktopServices::openUrl(url); });
        frmAbout about(program.core, &main);
        about.exec();
    };
    if (program.backend.simLines) {
        main.cmdSimLines_Click = [&program, &w] {
            if (!w.simLines)
                w.simLines = std::make_unique<frmSimLines>(program.core, *program.backend.simLines);
            w.simLines->show();
            w.simLines->raise();
        };
        main.cmdSimLines->show();
    }
    program.startup.hooks().ShowFirstRunNotes = [&program, &main] {
        frmTip notes(program.core, &main);
        if (IsUnattended()) {
            // A scripted run stands for a user who has read and agreed to the notes.
            WriteMessageToStderr({program.core.LoadText(1050), notes.windowTitle()});
            QTimer::singleShot(1000, &notes, [&notes] {
                notes.cmdNextTip->click();
                notes.cmdOK->click();
            });
        }
        notes.exec();
        // Refused: the program ends at once, nothing stored.
        if (!notes.agreed())
            program.startup.Shutdown();
    };
    main.attachPlayer(*program.player);
    main.onPlay = [&program](bool) { program.player->cmdPlay_Click(); };
    main.cmdBrows_Click = [&program, &main] {
        frmBrows window(program.core, *program.mediaPlayer, &main);
        window.deleted = [&program](const QString& path) {
            program.callRows->recordingDeleted(path);
        };
        window.exec();
    };

    // New recordings reach the desktop's notifications; their actions bring up
    // the main window.
    w.notifier = std::make_unique<DesktopNotifier>(core);
    QObject::connect(program.messages.get(), &Messages::notify, w.notifier.get(),
                     &DesktopNotifier::notify);
    program.recording->guard.notify = [notifier = w.notifier.get()](const QString& summary,
                                                                    const QString& body) {
        notifier->notifyText(summary, body);
    };
    QObject::connect(program.messages.get(), &Messages::ownerNotice, w.notifier.get(),
                     &DesktopNotifier::notifyText);
    const auto bringUp = [&main] {
        main.showNormal();
        main.raise();
        main.activateWindow();
    };
    QObject::connect(&program.away, &Away::ended, w.notifier.get(), [&core, &w] {
        w.notifier->notifyText(core.LoadText(1473), core.LoadText(1474));
    });
    w.notifier->onPlay = [&program, bringUp](const NewRecording& r) {
        bringUp();
        (void)program.playRecording(r.name); // gone from the lists: nothing to play
    };
    w.notifier->onCallBack = [&program, &main, bringUp](const NewRecording& r) {
        bringUp();
        program.callBack(r.number);
        // The dial-out window is modal: it opens once the bus's call has returned.
        QTimer::singleShot(0, &main, [&main] {
            if (main.cmdDialOut_Click)
                main.cmdDialOut_Click();
        });
    };
}

} // namespace

int ParlowinApp::run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlowin"));
    ApplyDesktopIdentity();
    // The splash and the language window close before the main window shows; the
    // program ends only through its shutdown.
    QApplication::setQuitOnLastWindowClosed(false);

    QtClock clock;
    InstallQtMessagePresenter(clock);

    const QString folder = datafolder::path();
    if (const Result usable = Startup::PrepareDataFolder(folder); !usable) {
        ShowMessage(QStringLiteral("Parlowin cannot start: the data folder %1 cannot be used.\n%2")
                        .arg(folder, usable.error()),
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
    TelephonyChoice choice = TelephonyChoiceFromSettings(datafolder::settingsFile());
    choice.sip.phoneBindingsFile = datafolder::file(QStringLiteral("PhoneBindings.txt"));
    if (const Result created = CreateTelephonyBackend(clock, script, backend, choice); !created) {
        const QByteArray line = created.error().toUtf8() + "\n";
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        return 2;
    }

    Program program(clock, folder, datafolder::settingsFile(), std::move(backend), {},
                    std::make_unique<SoundCardPlayer>());
    program.startup.hooks().EndProcess = [] { QCoreApplication::exit(0); };
    Windows windows;
    std::unique_ptr<frmSplash> splash;
    std::unique_ptr<frmLanguage> language;

    const auto showMainWindow = [&] {
        // The language is settled by now: chosen in the language window or stored.
        if (!InstallQtTranslations(program.core.texts.languageBase()))
            qWarning("Parlowin: Qt's own buttons stay in English: its Chinese texts "
                     "(qt6-translations-l10n) are not installed");
        addWindows(program, windows);
        if (const QStringList missing = program.missingHooks(); !missing.isEmpty())
            qWarning("Parlowin: not joined: %s", qPrintable(missing.join(QStringLiteral(", "))));
        if (!windows.main->Form_Load()) {
            if (!program.startup.ending())
                QCoreApplication::exit(1);
            return;
        }
        program.startScenario();
    };

    const auto notifier = watchTerminationSignals([&] {
        if (windows.main)
            windows.main->cmdExit->click();
        else
            program.startup.Shutdown();
    });

    // Declared after what their work touches, so they are cancelled before it goes.
    OneShot mainWindowShown;
    OneShot languageAnswered;
    const auto showMainWindowLater = [&] { mainWindowShown = clock.singleShot(0, showMainWindow); };
    if (program.startup.ProgramEntry() == Startup::Entry::LanguageWindow) {
        language = std::make_unique<frmLanguage>(program.core, showMainWindowLater);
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
    program.journal.Close();
    return code;
}
