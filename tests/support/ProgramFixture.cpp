/*
 * Runs the whole program without windows on a simulated clock. start() builds the telephony from a
 * scenario, then the Program, then a HeadlessFrontEnd that fills the window hooks and notes what
 * was asked of them. runUntilEnded() moves the clock until the program asks to end, and stop()
 * shuts down and destroys everything in reverse.
 */
#include "tests/support/ProgramFixture.h"

#include "telephony/TelephonyFactory.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The two lengths also tell the messages apart: the timer's interval shows which one is up, so
// they must differ.
constexpr int kNoticeMs = 50000;
constexpr int kCompletedMs = 2000;

} // namespace

HeadlessFrontEnd::HeadlessFrontEnd(Program& program) : m_program(program)
{
    CoreHooks& h = program.core.hooks;
    StartupHooks& s = program.startup.hooks();
    // One timer, as the one message window has: the completion replaces a notice.
    m_messageTimer = program.clock.createTimer([this] {
        m_messageTimer->stop();
        // Only the completion message sets Timer6 going when its time is up; a notice just runs
        // out.
        if (m_messageTimer->interval() == kCompletedMs)
            m_program.Timer6().setEnabled(true);
    });
    h.ShowCalibrationNotice = [this](const QString&) {
        asked << QStringLiteral("notice");
        m_messageTimer->start(kNoticeMs);
    };
    h.CloseCalibrationNotice = [this] {
        asked << QStringLiteral("notice closed");
        // Closing a notice must not stop a completion message that has replaced it, or Timer6
        // would not be enabled.
        if (m_messageTimer->interval() == kNoticeMs)
            m_messageTimer->stop();
    };
    h.ShowCalibrationMessage = [this](const QString&) {
        asked << QStringLiteral("calibrated");
        m_messageTimer->start(kCompletedMs);
    };
    h.PressExit = [this] {
        asked << QStringLiteral("exit");
        m_program.startup.Shutdown();
    };
    // Noted on their way to the pop-up's and the dial-out window's models.
    h.ShowCallerIdPopup = [this, show = h.ShowCallerIdPopup.function()](
                              int line, const QString& number, const QString& name) {
        callerIdPopup << QString::number(line) + u' ' + number + u' ' + name;
        show(line, number, name);
    };
    h.PutDialOutNumber = [this, put = h.PutDialOutNumber.function()](const QString& number) {
        txtDialOut = number;
        put(number);
    };
    h.PlayOneShotSound = [this](const QString& path) {
        played << QFileInfo(path).fileName() + (QFileInfo::exists(path) ? "" : " (missing)");
    };
    s.SetCaptions = [] {};
    s.MinimizeMainWindow = [] {};
    // A headless run has read and agreed to the first-run notes.
    s.ShowFirstRunNotes = [] {};
    s.ShowSetupDialog = [this] { asked << QStringLiteral("setup"); };
    s.CloseSetupDialog = [] {};
    s.EndProcess = [this] {
        asked << QStringLiteral("ended");
        m_ended = true;
    };
}

HeadlessFrontEnd::~HeadlessFrontEnd() = default;

ProgramFixture::ProgramFixture(QDateTime start) : clock(std::move(start))
{
    SetMessagePresenter([this](const MessageRequest& r) { messages.push_back(r); });
    for (const char* file : {"caller-speech.wav", "message.wav", "Greeting.wav"})
        QFile::copy(DemoFile(file), home.root() + u'/' + QLatin1String(file));
}

ProgramFixture::~ProgramFixture()
{
    // Stopped while the presenter is still set, so messages from the shutdown are caught. The
    // presenter holds this object and must be taken back before it goes.
    stop();
    SetMessagePresenter({});
}

void ProgramFixture::writeCalibratedSettings(int lines, int rings)
{
    WriteAll(home.settingsFile(), CalibratedSettings(home, lines, rings));
}

QString ProgramFixture::writeScenario(const QString& name, const QByteArray& text) const
{
    const QString path = home.root() + u'/' + name;
    WriteAll(path, text);
    return path;
}

bool ProgramFixture::start(const QString& scenarioPath)
{
    stop();
    TelephonyBackend backend;
    scenarioError = CreateTelephonyBackend(clock, scenarioPath, backend).error();
    if (!scenarioError.isEmpty())
        return false;
    if (!Startup::PrepareDataFolder(home.data()))
        return false;
    program =
        std::make_unique<Program>(clock, home.data(), home.settingsFile(), std::move(backend));
    frontEnd = std::make_unique<HeadlessFrontEnd>(*program);
    // Checked only now, because the front end fills the hooks that windows would.
    EXPECT_EQ(program->missingHooks(), QStringList{});
    if (program->startup.ProgramEntry() == Startup::Entry::LanguageWindow) {
        program->settings.SaveConfig(QStringLiteral("Config"), QStringLiteral("Language"),
                                     QStringLiteral("0"));
        program->core.texts.setLanguageBase(0);
    }
    if (!program->startup.MainWindowLoad())
        return false;
    // Comes last, so the script's events meet a program that has finished loading.
    program->startScenario();
    return true;
}

bool ProgramFixture::runUntilEnded(qint64 limitMs)
{
    const qint64 until = clock.nowMs() + limitMs;
    while (frontEnd && !frontEnd->ended() && clock.nowMs() < until)
        clock.advance(std::min<qint64>(100, until - clock.nowMs()));
    return frontEnd && frontEnd->ended();
}

void ProgramFixture::stop()
{
    if (!program)
        return;
    // A run that was not ended by its script ends as Exit ends it.
    if (!frontEnd->ended())
        program->startup.Shutdown();
    // The front end refers to the Program and its hooks serve the shutdown above, so it goes after
    // the one and before the other.
    frontEnd.reset();
    program.reset();
}
