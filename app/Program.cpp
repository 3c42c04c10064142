/*
 * Builds the program's models and services around one Core and joins them by callbacks, so that
 * the parts need not know each other. The constructor puts the telephony and audio services into
 * the core, builds the recording pipeline, then what depends on it: player, messages, call rows,
 * retention and remote calls; installHooks() comes last. Much of the work starts only when the
 * start-up hooks run, above all LoadRecordLists, which opens the catalogue, recovers captures and
 * starts the web server. The destructor undoes the links in an order that leaves no callback
 * pointing at a destroyed part.
 */
#include "app/Program.h"

#include "audio/CaptureRecovery.h"
#include "audio/SpokenPrompts.h"
#include "audio/TrueSpeechCaptureConversion.h"
#include "audio/TrueSpeechConversion.h"
#include "base/Clock.h"
#include "base/TelephonyService.h"
#include "calls/CallOperations.h"
#include "calls/CallerId.h"
#include "calls/LineSetup.h"
#include "telephony/modem/ModemLines.h"
#include "telephony/sim/ScenarioRunner.h"
#include "telephony/sip/SipLines.h"
#include "telephony/sip/SipText.h"
#include "web/WebSettings.h"

#include <QDir>

namespace {

// Once a minute, so a change of day is noticed at most about a minute late.
constexpr int kLogRollMs = 60000;
constexpr int kAutomaticShutdownMs = 1000;

} // namespace

// Without a `conversion` or `media` of the caller's own, the constructor falls back on
// TrueSpeechCaptureConversion and NoSoundDevice.
Program::Program(Clock& c, const QString& dataFolder, const QString& settingsFile,
                 TelephonyBackend lines, std::unique_ptr<CaptureConversion> conversion,
                 std::unique_ptr<MediaPlayer> media)
    : clock(c), settings(settingsFile, dataFolder + QStringLiteral("/settings.txt")),
      journal(c, dataFolder), backend(std::move(lines)), core(c, settings, journal, dataFolder),
      startup(core), rings(core), calls(core, rings), setupModel(core), ringRules(core),
      phoneBook(core.dataFile(QStringLiteral("PhoneBook.txt"))), callerLists(dataFolder),
      blocking(core, callerLists),
      greetings(
          core,
          {[this](const QString& number) {
               // A caller is known here when the phone book names the number or the caller lists
               // allow it. Both are asked at the moment a greeting is chosen, so entries loaded
               // after construction count.
               return !phoneBook.FindNames(number).isEmpty() ||
                      callerLists.Allows({number, core.lineTable.callerName, {}});
           },
           [this] {
               return SpokenPrompts(core.dataFolder, core.texts.languageBase()).builtInGreeting();
           }}),
      away(core), keypad(core), callerIdPopup(core), dialOut(core, phoneBook)
{
    // Set before the pipeline and the other parts below are built on this core.
    core.telephony = backend.telephony();
    core.audio = backend.audio();
    // Writes journal lines of the form "text line: detail". It is copied into the callbacks below,
    // so it may outlive this scope.
    const auto status = [this](int textId, int line, const QString& detail) {
        core.LogStatus(
            QStringLiteral("%1 %2: %3").arg(core.LoadText(textId)).arg(line).arg(detail));
    };
    if (backend.modemLines)
        backend.modemLines->onStatus = status;
    if (backend.sipLines) {
        // SIP lines come after the modems' lines.
        const int first = backend.modemLines ? backend.modemLines->deviceCount() : 0;
        backend.sipLines->onStatus = [this, status, first](int textId, int line,
                                                           const QString& detail) {
            status(textId, first + line, detail);
            // callRows is tested because this callback is in place before callRows is built and
            // remains after the destructor has reset it.
            if (textId == siptext::kAnsweredElsewhere && callRows)
                callRows->answeredElsewhere(first + line);
            if ((textId == siptext::kPickedUpOnPhone || textId == siptext::kDialledOnPhone) &&
                callRows)
                callRows->pickedUpOnPhone(first + line, detail);
        };
    }
    if (!conversion)
        conversion = std::make_unique<TrueSpeechCaptureConversion>();
    // Must come before the player, messages, call rows and retention, which all take its lists.
    recording = InstallRecording(core, std::move(conversion));
    mediaPlayer = media ? std::move(media) : std::make_unique<NoSoundDevice>();
    RecordingPlayer::Host panel;
    // The player asks for the selection each time, so whoever wants a recording played selects it
    // in the lists first, as playRecording() does.
    panel.fileName = [this] { return recording->lists.selectedRecord(); };
    panel.fullPath = [this](const QString& name) { return core.lineTable.saveFolder + name; };
    panel.reportMissingFile = true;
    // Playing in the window counts as hearing, so the catalogue and the unread list are told
    // together. callRows is built further down, but this runs only once something is played.
    panel.started = [this] {
        callRows->heard(recording->lists.selectedRecord(), QStringLiteral("window"));
        if (recording->lists.selectedFromUnread())
            recording->lists.MarkSelectedUnreadPlayed();
    };
    player = std::make_unique<RecordingPlayer>(core, *mediaPlayer, std::move(panel));
    messages = std::make_unique<Messages>(core, phoneBook, recording->lists);
    CallRows::Host rowsHost;
    rowsHost.bookNames = [this](const QString& number) { return phoneBook.FindNames(number); };
    rowsHost.lineKind = [this](int n) {
        const int modems = backend.modemLines ? backend.modemLines->deviceCount() : 0;
        return n < modems         ? QStringLiteral("modem")
               : backend.sipLines ? QStringLiteral("sip")
                                  : QStringLiteral("simulated");
    };
    rowsHost.recordingName = [this](int n) {
        return recording->capture.lineState(n).recordingName;
    };
    // Built before retention and the remote calls, which take its catalogue or the object itself.
    callRows = std::make_unique<CallRows>(core, recording->lists, std::move(rowsHost));
    retention = std::make_unique<Retention>(core, callRows->catalogue(), recording->lists);
    recording->writer.discarded = [this](int n, const QString& name) {
        // A caller who hung up at once leaves nothing; the owner still learns
        // that someone tried to leave a message.
        if (name.startsWith(u'A'))
            core.LogStatus(QStringLiteral("%1 %2").arg(core.LoadText(1480)).arg(n));
        callRows->recordingDiscarded(n);
    };
    // Lets a message find its call's details by the recording's name.
    messages->callOf = [this](const QString& name) { return recordingCall(name); };
    installDiskGuard();
    remote = std::make_unique<RemoteCalls>(core, *recording, *callRows, away);
    // The keypad keeps a bare pointer into `remote`, which the destructor takes back before
    // `remote` goes.
    keypad.setRemote(&remote->sessions);
    // Adds to the existing callback instead of replacing it: the old one is copied into the
    // capture before the assignment and is called first, then the owner gets a message.
    remote->access.lockedOut = [this, journal = remote->access.lockedOut](const QDateTime& until) {
        journal(until);
        messages->tellOwner(core.LoadText(1254), core.LoadText(1253) + RemoteLockEndText(until));
    };

    m_timLog = clock.createTimer([this] { journal.RollDailyLog(); });
    m_timLog->start(kLogRollMs);
    // Timers repeat until disabled, so this one switches itself off at its first tick; otherwise
    // it would press Exit again every second. Here it gets only its interval and stays idle until
    // it is enabled.
    m_timer6 = clock.createTimer([this] {
        m_timer6->setEnabled(false);
        core.hooks.PressExit();
    });
    m_timer6->setInterval(kAutomaticShutdownMs);

    // Last, because the hooks capture and use the parts built above.
    installHooks();
}

Program::~Program()
{
    // The messages and the player read the lists; the pipeline's hooks point
    // into it; all go before the core they hook into.
    web.reset();
    retention.reset();
    // `settings`, `calls` and `keypad` are members that outlive this body, so their links to the
    // parts destroyed below are cut first.
    settings.writeFailed = nullptr;
    calls.diskAnnounceOnly = nullptr;
    keypad.setRemote(nullptr);
    remote.reset();
    // This callback reaches into callRows, so it goes before callRows does.
    recording->writer.discarded = nullptr;
    callRows.reset();
    messages.reset();
    player.reset();
    // Last of the parts, since those reset above hold references to its lists.
    recording.reset();
}

// Needs `recording` and `messages` to exist. The guard decides, per line, whether calls are only
// announced to, and its notices leave through the messages' mail.
void Program::installDiskGuard()
{
    calls.diskAnnounceOnly = [this](int n) { return recording->guard.announceOnly(n); };
    recording->guard.mail = [this](const QString& subject, const QString& body) {
        messages->mailNotice(subject, body);
    };
    // The record lists live in the settings file: a disk that stops taking it
    // must not lose them unnoticed.
    settings.writeFailed = [this](const QString& path, const QString& why) {
        core.LogStatus(core.LoadText(1759) + u' ' + QDir::toNativeSeparators(path) +
                       QStringLiteral(" (") + why + u')');
    };
}

void Program::installHooks()
{
    CoreHooks& h = core.hooks;
    StartupHooks& s = startup.hooks();

    // Installed first, so that hooks assigned further down replace or wrap what is already there.
    calls.InstallHooks();
    // The catalogue hears of each capture that starts; the pipeline's own
    // start stays the one that decides.
    h.StartRecording = [this, start = h.StartRecording.function()](int n, const QString& kind,
                                                                   const QString& number) {
        // The owner's call is no message.
        if (remote && remote->sessions.active(n))
            return false;
        // Runs the hook that was in place before this one; its copy was taken when the lambda was
        // made, so the call does not come back here.
        const bool started = start(n, kind, number);
        // Told only after a successful start, because recordingStarted() reads the file name and
        // kind which that start has chosen.
        if (started)
            callRows->recordingStarted(n);
        return started;
    };
    setupModel.Install();
    ringRules.Install();
    h.ChooseGreeting = [this](int n) {
        // One choice serves two readers: the name goes into the call's row, the path back to
        // whoever asked for the greeting.
        const GreetingChooser::LineGreeting chosen = greetings.chooseForLine(n);
        callRows->greetingChosen(n, chosen.name);
        return chosen.path;
    };
    keypad.InstallHooks();

    // Telephony.
    s.InitTapi = [this] {
        // Every line event passes through this callback, and its order matters: the rows look
        // first, the call states act, then the remote session and the rows learn the result.
        const std::int32_t result =
            InitTapi(core, [this](std::uint32_t hDevice, std::uint32_t msg, std::uint32_t instance,
                                  std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
                callRows->before(hDevice, msg, p1, p2);
                // A call's events name its call; a line's own events are not calls'.
                const int previous = messages->eventLine();
                // Messages sent while the event is handled belong to this line. The previous value
                // is put back at the end, so an event handled inside another does not disturb the
                // outer one.
                if (msg == tapi::LINE_CALLSTATE || msg == tapi::LINE_CALLINFO)
                    messages->setEventLine(core.lineTable.lineOfCall(hDevice));
                // The line is looked up before LineCallback(), because afterwards the table may no
                // longer hold the call. -1 stands for any event that ends no call.
                const int ending =
                    msg == tapi::LINE_CALLSTATE && (p1 == tapi::LINECALLSTATE_DISCONNECTED ||
                                                    p1 == tapi::LINECALLSTATE_IDLE)
                        ? core.lineTable.lineOfCall(hDevice)
                        : -1;
                calls.LineCallback(hDevice, msg, instance, p1, p2, p3);
                // Told after the call states have dealt with the end of the call.
                if (ending >= 0)
                    remote->sessions.callEnded(ending);
                messages->setEventLine(previous);
                callRows->after(hDevice, msg, p1);
            });
        // Without the service no line can be watched: the program ends once the
        // box has been seen, and the load stops at its next step.
        if (result != 0)
            core.hooks.PressExit();
    };
    s.SetPickupInterval = [this](int line, int intervalMs) {
        rings.Timer1(line).setInterval(intervalMs);
    };
    s.OpenLines = [this] { OpenLines(core); };
    // Without SIP lines there are no phones to list, so the answer is empty.
    h.PhoneRegistrations = [this] {
        return backend.sipLines ? backend.sipLines->phoneRegistrations()
                                : std::vector<PhoneRegistration>();
    };
    s.CloseLine = [this](int line) {
        // Closing at shutdown: a refusal leaves nothing to do but go on.
        (void)core.telephony->lineClose(core.lineTable.line[static_cast<std::size_t>(line)].hLine);
    };
    s.LineShutdown = [this] { (void)core.telephony->lineShutdown(core.lineTable.hLineApp); };

    // Caller identity and the phone book it names callers from.
    h.OnCallerId = [this](int n) { OnCallerId(core, phoneBook, n, &blocking); };
    // One start-up step loads both the names and the blocking rules, so neither is missing when a
    // caller is first judged.
    s.LoadPhoneBook = [this] {
        phoneBook.LoadPhoneBook();
        blocking.Load();
    };
    h.BlockCaller = [this](const QString& number) { (void)blocking.BlockNumber(number); };

    // Ring rules, the record lists and the codec.
    s.LoadRingRules = [this] { ringRules.LoadRingRules(); };
    s.LoadRecordLists = [this] {
        // Opened before the lists are loaded and captures recovered: CallRows drops every fact
        // that reaches it while the catalogue is closed, so a recovered recording would lose its
        // link to its call.
        callRows->open(core.dataFile(QStringLiteral("Parlowin.sqlite")));
        recording->lists.LoadRecordLists();
        // Calls cut short by a crash or power loss become recordings before
        // anything new is recorded into the same capture files.
        RecoverCaptures(core);
        // Retention starts only after this, when the rows agree with the files in the recording
        // folder.
        callRows->followFolder();
        retention->start();
        // The status row shows the free space from the start.
        (void)recording->guard.check();
        // Mails an earlier run could not send go now.
        messages->mailer.start();
        // An Away whose time passed while the program was not running ends now.
        away.check();
        // The web pages come last, once lists, catalogue and disk state are ready to be shown.
        startWeb();
    };
    s.FindTrueSpeechDriver = [] { truespeechconversion::FindTrueSpeechDriver(); };

    // The caller identity pop-up and the dial-out window: their models live here,
    // so a caller's number reaches them whether or not a window shows them.
    h.ClearCallerIdPopup = [this] { callerIdPopup.ClearCallerIdPopup(); };
    h.ShowCallerIdPopup = [this](int n, const QString& number, const QString& name) {
        callerIdPopup.ShowCaller(n, number, name);
    };
    h.PutDialOutNumber = [this](const QString& number) { dialOut.setNumber(number); };
    h.EnableDialOutTimer1 = [this](int n) { dialOut.EnableTimer1(n); };
    h.ShowDialOutFarEnd = [this](int n, const QString& text) { dialOut.ShowFarEnd(n, text); };
    s.CloseDialOut = [this] { emit dialOut.closeRequested(); };
    if (backend.scenario) {
        // A scenario dials by working the dial-out model like a user: choose the line, enter the
        // number, press Dial.
        backend.scenario->Dial = [this](int n, const QString& number) {
            if (!dialOut.cmdDialEnabled)
                return false;
            dialOut.setCombo1(QString::number(n));
            dialOut.setNumber(number);
            dialOut.cmdDial_Click();
            // Dial being disabled afterwards is the sign that the press was accepted. If it is
            // still enabled, no call was begun and the scenario is told false.
            return !dialOut.cmdDialEnabled;
        };
        backend.scenario->Drop = [this](int n) {
            if (!dialOut.cmdDropEnabled)
                return false;
            // While calling, the choice is locked: Drop ends the dialled call
            // whichever line the press names.
            dialOut.setCombo1(QString::number(n));
            dialOut.cmdDrop_Click();
            return true;
        };
    }
    s.ClosePlayer = [this] { mediaPlayer->close(); };
}

// Starts the web server if the settings enable it. A failure is logged and leaves `web` empty, and
// the program goes on without it.
void Program::startWeb()
{
    const WebSettings settingsNow = ReadWebSettings(settings);
    if (!settingsNow.enabled)
        return;
    const int base = core.texts.languageBase();
    // The password hash is read from the settings at each request for it, so a new password needs
    // no restart. The page language follows the text table: base 1000 gives "zh-Hans", 2000
    // "zh-Hant", anything else English.
    WebServer::Host host{core, recording->lists, phoneBook,
                         [this] { return ReadWebSettings(settings).passwordHash; },
                         base == 1000   ? QStringLiteral("zh-Hans")
                         : base == 2000 ? QStringLiteral("zh-Hant")
                                        : QStringLiteral("en")};
    host.callOf = [this](const QString& name) { return recordingCall(name); };
    host.away = &away;
    host.searchRecordings = [this](const CatalogueQuery& query) {
        return callRows->catalogue().search(query);
    };
    // Goes through CallRows rather than straight to the catalogue, so a failure is reported and
    // comes back as false.
    host.keepRecording = [this](const QString& name, bool kept) {
        return callRows->keep(name, kept);
    };
    host.diskSpace = [this] { return recording->guard.statusText(); };
    web = std::make_unique<WebServer>(std::move(host), clock);
    // An empty setting listens on every address. Text that is no IP address gives a null address,
    // and start() is then skipped, with that text as the reason in the journal.
    const QHostAddress address = settingsNow.address.isEmpty() ? QHostAddress(QHostAddress::Any)
                                                               : QHostAddress(settingsNow.address);
    const Result started = address.isNull()
                               ? Result::failure(settingsNow.address)
                               : web->start(address, static_cast<quint16>(settingsNow.port));
    if (!started) {
        core.LogStatus(core.LoadText(1435) + u' ' + started.error());
        web.reset();
        return;
    }
    // The port is asked of the running server, not repeated from the settings.
    core.LogStatus(core.LoadText(1434) + u' ' + QString::number(web->port()));
}

// The list is built at the first call and lives until the process ends, so the returned reference
// stays valid.
const QStringList& Program::FrontEndHooks()
{
    static const QStringList names{
        QStringLiteral("ShowCalibrationMessage"),
        QStringLiteral("ShowCalibrationNotice"),
        QStringLiteral("CloseCalibrationNotice"),
        QStringLiteral("PressExit"),
        QStringLiteral("SetCaptions"),
        QStringLiteral("ShowFirstRunNotes"),
        QStringLiteral("ShowSetupDialog"),
        QStringLiteral("CloseSetupDialog"),
        QStringLiteral("MinimizeMainWindow"),
        QStringLiteral("EndProcess"),
        QStringLiteral("PlayOneShotSound"),
    };
    return names;
}

// Gathers the names of unset hooks from the core, the start-up and, if there is one, the scenario.
// Names from FrontEndHooks() are not filtered out, so they can appear too while no front end has
// set them.
QStringList Program::missingHooks() const
{
    QStringList missing;
    const auto check = [&missing](const HookList& list) {
        for (const char* name : list.missing())
            missing << QString::fromLatin1(name);
    };
    check(core.hooks.all);
    check(startup.hooks().all);
    if (backend.scenario)
        check(backend.scenario->hookList);
    return missing;
}

void Program::startScenario()
{
    if (backend.scenario)
        backend.scenario->start(core);
}

// Gives a default RecordingCall when there is no row, when the lookup fails or when callRows is
// gone, so callers cannot tell these cases apart. The null test matters during shutdown, when
// `messages` outlives callRows.
RecordingCall Program::recordingCall(const QString& name)
{
    RecordingCall call;
    if (!callRows)
        return call;
    const ResultOr<std::optional<CallRow>> row = callRows->catalogue().findFile(name);
    if (row.ok() && row.value()) {
        call.sentName = row.value()->callerName;
        call.line = row.value()->line;
        call.started = row.value()->started;
        call.ended = row.value()->ended;
        call.kept = row.value()->kept;
    }
    return call;
}

// Looks in the unread list first, then among the last ten. True means the name was found and Play
// was pressed, not that sound came out.
bool Program::playRecording(const QString& name)
{
    RecordLists& lists = recording->lists;
    for (const bool unread : {true, false}) {
        // lastIndexOf() takes the latest entry if a name is listed twice.
        const qsizetype index = (unread ? lists.lstUnread() : lists.lstLastTen()).lastIndexOf(name);
        if (index < 0)
            continue;
        // Selecting must come before Play, as the player reads the selected record. Choosing the
        // unread list also lets the player's started callback mark the entry as played.
        lists.select(unread, static_cast<int>(index));
        player->cmdPlay_Click();
        return true;
    }
    return false;
}

// Only puts the number into the dial-out model; no call is placed until Dial is pressed.
void Program::callBack(const QString& number)
{
    dialOut.setNumber(number);
}
