#include "messages/RemotePinCommand.h"

#include "base/SettingsStore.h"
#include "messages/RemoteAccess.h"

#include <QByteArray>
#include <QString>
#include <termios.h>
#include <unistd.h>

namespace {

// Longer lines are no PIN; they are refused whole, and not kept.
constexpr int kMaxLineBytes = 64;

void say(std::FILE* out, const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
}

} // namespace

int RunRemotePinCommand(SettingsStore& settings, std::FILE* in, std::FILE* out)
{
    const int fd = ::fileno(in);
    termios saved{};
    const bool terminal = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        (void)::tcsetattr(fd, TCSANOW, &quiet); // echoed it is still read
        say(out, QStringLiteral("New remote access PIN (6 to 12 digits, empty: off):"));
    }
    QByteArray line;
    bool tooLong = false;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
        if (line.size() >= kMaxLineBytes)
            tooLong = true;
        else
            line += static_cast<char>(c);
    }
    if (terminal)
        (void)::tcsetattr(fd, TCSANOW, &saved);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString pin = QString::fromUtf8(line);
    const QString problem = tooLong ? QStringLiteral("a PIN is %1 to %2 digits")
                                          .arg(kRemotePinMinDigits)
                                          .arg(kRemotePinMaxDigits)
                                    : RemotePinProblem(pin);
    if (!problem.isEmpty()) {
        say(out, QStringLiteral("Parlowin: the PIN was not stored: ") + problem);
        return 1;
    }
    const Result stored = StoreRemotePin(settings, pin);
    if (!stored) {
        say(out, QStringLiteral("Parlowin: the PIN was not stored: ") + stored.error());
        return 1;
    }
    say(out,
        pin.isEmpty()
            ? QStringLiteral("Remote access is off; no PIN is stored in ") + settings.settingsPath()
            : QStringLiteral("The remote access PIN is stored in ") + settings.settingsPath());
    return 0;
}
