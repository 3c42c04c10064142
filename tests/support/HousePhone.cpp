/*
 * Runs baresip as a child process that answers calls by itself. start() writes a configuration and
 * an account file into the folder, launches the program on them and watches its output until it is
 * ready. That output is gathered in one buffer, which waitFor() searches and each launch empties.
 */
#include "tests/support/HousePhone.h"

#include "tests/support/EndProcess.h"
#include "tests/support/FreePort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>

HousePhone::HousePhone(const QString& folder, const QString& user, const QString& password,
                       std::uint16_t registrarPort, int regint)
    : m_folder(folder), m_user(user), m_password(password), m_registrarPort(registrarPort),
      m_regint(regint), m_sipPort(FreeUdpPort())
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

HousePhone::~HousePhone()
{
    stop();
}

void HousePhone::stop()
{
    EndProcess(m_process);
}

bool HousePhone::start()
{
    // Its TCP port comes beside the UDP port that was found free, and another
    // program may hold it: baresip then ends at once, and another port is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            // The old process must be gone before the same QProcess can start again.
            stop();
            m_sipPort = FreeUdpPort();
        }
        if (!startOnce())
            return false;
        if (waitFor("baresip is ready", 5000))
            return true;
        // Only a port already taken is worth another try; other failures would come again. A phone
        // that failed may still be running until stop() or the destructor ends it.
        if (!output().contains("Address already in use"))
            return false;
    }
    return false;
}

bool HousePhone::startOnce()
{
    QDir().mkpath(m_folder);
    // The sound modules work on /dev/null, so the phone needs no sound device.
    const QByteArray config = "poll_method epoll\n"
                              "net_interface 127.0.0.1\n"
                              "sip_listen 127.0.0.1:" +
                              QByteArray::number(m_sipPort) +
                              "\n"
                              "module_path /usr/lib/baresip/modules\n"
                              "module g711.so\nmodule aufile.so\n"
                              "audio_source aufile,/dev/null\naudio_player aufile,/dev/null\n"
                              "module_app account.so\nmodule_app menu.so\n";
    const QByteArray accounts = "<sip:" + m_user.toUtf8() +
                                "@127.0.0.1:" + QByteArray::number(m_registrarPort) +
                                ">;auth_pass=" + m_password.toUtf8() +
                                ";regint=" + QByteArray::number(m_regint) + ";answermode=auto\n";
    for (const auto& [name, text] : {std::pair{QStringLiteral("/config"), config},
                                     std::pair{QStringLiteral("/accounts"), accounts}}) {
        // Closed at the end of each round, so both files are written out before the phone starts
        // and reads them.
        QFile out(m_folder + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return false;
    }
    // libre opens its sockets without close-on-exec: a phone started after the
    // stack would keep the stack's port after the stack closed it, and a
    // restarted program could not listen there again.
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files)) {
        const int n = fd.toInt();
        // F_SETFD replaces the whole set of flags, hence the old ones are read and added to. It
        // has to happen before the start below, as the child inherits whatever is open at that
        // moment.
        if (n > 2)
            (void)::fcntl(n, F_SETFD, ::fcntl(n, F_GETFD) | FD_CLOEXEC);
    }
    m_output.clear();
    m_process.start(QStringLiteral("baresip"), {QStringLiteral("-f"), m_folder});
    return m_process.waitForStarted(5000);
}

QByteArray HousePhone::output()
{
    // readAll hands out each byte once, so the text is collected for later searches.
    m_output += m_process.readAll();
    return m_output;
}

bool HousePhone::waitFor(const QByteArray& text, int timeoutMs)
{
    // Searches everything printed since the launch, not just what is new: waiting for a second
    // "200 OK" returns at once on the first. waitForReadyRead takes output in even when no event
    // loop runs.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (output().contains(text))
            return true;
        m_process.waitForReadyRead(50);
    }
    // One last look, for text that came in during the final wait.
    return output().contains(text);
}
