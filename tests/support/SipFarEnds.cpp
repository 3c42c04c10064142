/*
 * Runs kamailio, SIPp and baresip as child processes on the loopback for the whole-program tests.
 * Each start() writes a configuration or scenario into the object's folder and launches the
 * program on it. Registrar and BaresipPhone wrap startOnce() in a loop that picks other ports when
 * one turns out to be taken, and read what the program prints to tell that it is ready. Their
 * output() gathers that text in m_output, because a read from the process takes it away. A
 * SippCall is launched once and judged by its exit.
 */
#include "tests/support/SipFarEnds.h"
#include "tests/support/EndProcess.h"
#include "tests/support/SippOutput.h"

#include "telephony/sip/SipLibre.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString SourceFile(const QString& relative)
{
    return QStringLiteral(PARLOWIN_SOURCE_DIR "/") + relative;
}

} // namespace

// m_portGiven keeps whether the caller fixed the port, which m_port no longer tells once a free
// one has been filled in.
Registrar::Registrar(const QString& folder, std::uint16_t port, int expiresSeconds,
                     const QString& config)
    : m_folder(folder), m_port(port != 0 ? port : FreeUdpPort()), m_portGiven(port != 0),
      m_expiresSeconds(expiresSeconds), m_config(config)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Registrar::~Registrar()
{
    stop();
}

bool Registrar::start()
{
    // A port found free a moment ago may be another program's by now: kamailio
    // then ends at once, and one of its own choosing is tried.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) {
            m_port = FreeUdpPort();
            // Text left from the attempt before would make the check for a taken port below answer
            // for the wrong run.
            m_output.clear();
        }
        if (startOnce())
            return true;
        // Only a taken port is worth another try, and one the caller gave is not exchanged, since
        // others may already hold its address.
        if (m_portGiven || !output().contains("Address already in use"))
            return false;
    }
    return false;
}

bool Registrar::startOnce()
{
    QFile in(SourceFile(QStringLiteral("tests/sip/") + m_config));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray cfg = in.readAll();
    // These are plain text replacements, so PORT and MODULES must not occur in the template with
    // another meaning, not even inside a longer word.
    cfg.replace("PORT", QByteArray::number(m_port));
    cfg.replace("MODULES", "/usr/lib/x86_64-linux-gnu/kamailio/modules/");
    // With 0 the template's own times stay. The match is on the exact text: 600 turns
    // "max_expires", 20 into "max_expires", 600, while a template that spells it differently, with
    // two spaces for example, keeps its value without an error.
    if (m_expiresSeconds > 0) {
        const QByteArray expires = QByteArray::number(m_expiresSeconds);
        cfg.replace("\"max_expires\", 20", "\"max_expires\", " + expires);
        cfg.replace("\"default_expires\", 20", "\"default_expires\", " + expires);
    }
    QDir().mkpath(m_folder);
    QFile out(m_folder + QStringLiteral("/kamailio.cfg"));
    if (!out.open(QIODevice::WriteOnly) || out.write(cfg) != cfg.size())
        return false;
    out.close();
    // -DD keeps kamailio in the foreground as a child that QProcess can stop, and -E sends its log
    // to stderr, which the merged channels bring to output(). -Y puts its runtime files in the
    // folder, where command() looks for the control socket.
    m_process.start(QStringLiteral("kamailio"),
                    {QStringLiteral("-f"), out.fileName(), QStringLiteral("-DD"),
                     QStringLiteral("-E"), QStringLiteral("-m"), QStringLiteral("32"),
                     QStringLiteral("-M"), QStringLiteral("8"), QStringLiteral("-Y"), m_folder,
                     QStringLiteral("-P"), m_folder + QStringLiteral("/kamailio.pid")});
    if (!m_process.waitForStarted(5000))
        return false;
    // It says where it listens before it binds there, and ends within
    // milliseconds when it cannot: ready once it still runs a moment after.
    for (int i = 0; i < 50; ++i) {
        m_process.waitForReadyRead(100);
        if (output().contains("Listening on") || m_process.state() == QProcess::NotRunning)
            break;
    }
    // Here a timeout is the good outcome: kamailio still runs after 300 ms, so the bind did not
    // end it.
    if (m_process.state() == QProcess::Running)
        m_process.waitForFinished(300);
    (void)output();
    return m_process.state() == QProcess::Running;
}

void Registrar::stop()
{
    EndProcess(m_process, 5000);
}

QByteArray Registrar::output()
{
    m_output += m_process.readAll();
    return m_output;
}

// Runs kamcmd to its end and adds its reply to m_output, so an error it reports shows up in
// output() beside kamailio's own text.
bool Registrar::command(const QStringList& arguments)
{
    QProcess kamcmd;
    kamcmd.setProcessChannelMode(QProcess::MergedChannels);
    // Its runtime folder holds the control socket.
    kamcmd.start(QStringLiteral("kamcmd"),
                 QStringList{QStringLiteral("-s"),
                             QStringLiteral("unix:") + m_folder + QStringLiteral("/kamailio_ctl")} +
                     arguments);
    if (!kamcmd.waitForFinished(5000)) {
        EndProcess(kamcmd, 0);
        return false;
    }
    m_output += kamcmd.readAll();
    // The exit code means something only after a normal exit, so both are checked.
    return kamcmd.exitStatus() == QProcess::NormalExit && kamcmd.exitCode() == 0;
}

// Encodes each sample to one mu-law byte and writes the result behind a 44-byte header. The RIFF
// size counts what follows its own field: 4 for WAVE, 24 for the fmt chunk and 8 for the head of
// the data chunk make 36, so one second of 8000 samples gives 8036 and a file of 8044 bytes.
bool WriteMuLawWave(const QString& path, const std::vector<std::int16_t>& pcm)
{
    QByteArray data;
    for (std::int16_t s : pcm)
        data += static_cast<char>(g711_pcm2ulaw(s));
    // Copies the value in the machine's byte order, which matches RIFF's little-endian fields on a
    // little-endian machine only.
    const auto u32 = [](std::uint32_t v) {
        return QByteArray(reinterpret_cast<const char*>(&v), 4);
    };
    const auto u16 = [](std::uint16_t v) {
        return QByteArray(reinterpret_cast<const char*>(&v), 2);
    };
    QByteArray file = "RIFF" + u32(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " +
                      u32(16) + u16(7) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8) + "data" +
                      u32(static_cast<std::uint32_t>(data.size())) + data;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

SippCall::SippCall(const QString& folder, const QString& scenario, const QString& target,
                   const QString& service, const QString& messageWav)
    : m_folder(folder), m_scenario(scenario), m_target(target), m_service(service),
      m_messageWav(messageWav)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // SIPp leaves its error logs in its working folder, where output() collects them. The folder
    // need not exist yet: start() makes it before the launch.
    m_process.setWorkingDirectory(folder);
}

SippCall::~SippCall()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SippCall::start()
{
    QFile in(SourceFile(QStringLiteral("tests/sip/") + m_scenario));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray xml = in.readAll();
    xml.replace("MESSAGE_WAV", m_messageWav.toUtf8());
    QDir().mkpath(m_folder);
    QFile out(m_folder + u'/' + m_scenario);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size())
        return false;
    out.close();
    // -m 1 makes SIPp end after one call, so its exit code is that call's result. The mask clears
    // the lowest bit of the media port, 40001 becoming 40000, as RTP by convention takes an even
    // port with RTCP above it. -trace_err writes the logs output() reads.
    m_process.start(QStringLiteral("sipp"),
                    {QStringLiteral("-sf"), out.fileName(), QStringLiteral("-m"),
                     QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(FreeUdpPort()), QStringLiteral("-mp"),
                     QString::number(FreeUdpPort() & ~1u), QStringLiteral("-s"), m_service,
                     QStringLiteral("-nostdin"), QStringLiteral("-trace_err"), m_target});
    return m_process.waitForStarted(5000);
}

bool SippCall::waitForSuccess(int timeoutMs)
{
    if (!m_process.waitForFinished(timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QByteArray SippCall::output()
{
    return SippOutput(m_process, m_folder);
}

BaresipPhone::BaresipPhone(const QString& folder, const QString& speech, const QString& user,
                           House house)
    : m_folder(folder), m_speech(speech), m_user(user), m_house(std::move(house)),
      m_sipPort(FreeUdpPort()), m_consolePort(FreeUdpPort())
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

BaresipPhone::~BaresipPhone()
{
    EndProcess(m_process);
}

bool BaresipPhone::start()
{
    // Its TCP and TLS ports come beside the UDP port that was found free, and
    // another program may hold one of them: try other ports then.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (attempt > 0) {
            // A phone that lost only its console port is still running, and QProcess does not
            // start a second program while one runs.
            if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(2000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
            // Both ports change, as the check below does not tell which of them was taken.
            m_sipPort = FreeUdpPort();
            m_consolePort = FreeUdpPort();
            // What the attempt before said would answer for this one.
            (void)m_process.readAll();
            m_output.clear();
        }
        if (startOnce())
            return true;
        if (!output().contains("Address already in use"))
            return false;
    }
    return false;
}

bool BaresipPhone::startOnce()
{
    QDir().mkpath(m_folder + QStringLiteral("/heard"));
    // No sound card: what it hears goes to a bridge device nobody reads, after
    // sndfile has kept it.
    const QByteArray config = "poll_method epoll\n"
                              "net_interface 127.0.0.1\n"
                              "sip_listen 127.0.0.1:" +
                              QByteArray::number(m_sipPort) +
                              "\n"
                              "audio_source aufile," +
                              m_speech.toUtf8() +
                              "\n"
                              "audio_player aubridge,heard\n"
                              "audio_alert aubridge,heard\n"
                              "ausrc_srate 8000\nauplay_srate 8000\n"
                              "module_path /usr/lib/baresip/modules\n"
                              "module g711.so\nmodule aufile.so\nmodule aubridge.so\n"
                              "module sndfile.so\nmodule cons.so\n"
                              "module_app account.so\nmodule_app menu.so\n"
                              "cons_listen 127.0.0.1:" +
                              QByteArray::number(m_consolePort) +
                              "\n"
                              "snd_path " +
                              m_folder.toUtf8() + "/heard/\n";
    // Without a house port the phone gets regint=0 and does not register, and manualAnswer is not
    // looked at. With a port, password x and the default 60 seconds, the parameters become
    // auth_pass=x;regint=60;answermode=auto.
    const QByteArray accounts =
        m_house.port == 0
            ? "<sip:" + m_user.toUtf8() + "@127.0.0.1>;regint=0;answermode=auto\n"
            : "<sip:" + m_user.toUtf8() + "@127.0.0.1:" + QByteArray::number(m_house.port) +
                  ">;auth_pass=" + m_house.password.toUtf8() +
                  ";regint=" + QByteArray::number(m_house.registerSeconds) +
                  ";answermode=" + (m_house.manualAnswer ? "manual" : "auto") + "\n";
    for (const auto& [name, text] : {std::pair{QStringLiteral("/config"), config},
                                     std::pair{QStringLiteral("/accounts"), accounts}}) {
        QFile out(m_folder + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return false;
    }
    m_process.start(QStringLiteral("baresip"), {QStringLiteral("-f"), m_folder});
    if (!m_process.waitForStarted(5000))
        return false;
    for (int i = 0; i < 50; ++i) {
        m_process.waitForReadyRead(100);
        if (output().contains("baresip is ready") || m_process.state() == QProcess::NotRunning)
            break;
    }
    // Without its console (its port held by another program) it would be
    // ready but deaf to what the test types.
    return m_process.state() == QProcess::Running && output().contains("baresip is ready") &&
           !output().contains("cons: failed to listen");
}

void BaresipPhone::type(const QByteArray& keys)
{
    QUdpSocket socket;
    // One datagram without a reply: nothing here tells whether baresip took it, so a test has to
    // look for the effect in output(). Call this only after start() has returned true, when the
    // console is known to listen.
    socket.writeDatagram(keys, QHostAddress::LocalHost, m_consolePort);
}

QStringList BaresipPhone::heardFiles() const
{
    QStringList files;
    const QString heard = m_folder + QStringLiteral("/heard");
    // Only the decoded side, what came from the other end, is listed. Sorting by name gives the
    // oldest first because the time of the recording is part of the name.
    for (const QString& name :
         QDir(heard).entryList({QStringLiteral("dump-*-dec.wav")}, QDir::Files, QDir::Name))
        files << heard + u'/' + name;
    return files;
}

QByteArray BaresipPhone::output()
{
    // Read from the pipe here too: a test that waits on the program alone runs
    // no event loop, and would see only what was read before it waited.
    if (m_process.state() == QProcess::Running)
        (void)m_process.waitForReadyRead(0);
    m_output += m_process.readAll();
    return m_output;
}
