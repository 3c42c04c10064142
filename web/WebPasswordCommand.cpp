#include "web/WebPasswordCommand.h"

#include "base/SettingsStore.h"
#include "web/WebSettings.h"

#include <QByteArray>
#include <termios.h>
#include <unistd.h>

namespace {

// Longer lines are not a password somebody types; they are refused whole.
constexpr int kMaxPasswordBytes = 1024;

void say(std::FILE* out, const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
}

} // namespace

int RunWebPasswordCommand(SettingsStore& settings, std::FILE* in, std::FILE* out)
{
    const int fd = ::fileno(in);
    termios saved{};
    const bool terminal = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        (void)::tcsetattr(fd, TCSANOW, &quiet); // echoed it is still read
        say(out, QStringLiteral("New web password:"));
    }
    QByteArray line;
    bool tooLong = false;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
        if (line.size() >= kMaxPasswordBytes)
            tooLong = true;
        else
            line += static_cast<char>(c);
    }
    if (terminal)
        (void)::tcsetattr(fd, TCSANOW, &saved);
    if (line.endsWith('\r'))
        line.chop(1);
    if (tooLong) {
        say(out, QStringLiteral("Parlowin: the password is longer than %1 bytes; nothing stored")
                     .arg(kMaxPasswordBytes));
        return 1;
    }
    const Result stored = StoreWebPassword(settings, QString::fromUtf8(line));
    if (!stored) {
        say(out, QStringLiteral("Parlowin: the web password was not stored: ") + stored.error());
        return 1;
    }
    say(out, QStringLiteral("The web password is stored in ") + settings.settingsPath());
    return 0;
}
