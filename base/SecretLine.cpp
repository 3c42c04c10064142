#include "base/SecretLine.h"

#include <termios.h>
#include <unistd.h>

void SayLine(std::FILE* out, const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
}

SecretLine ReadSecretLine(std::FILE* in, std::FILE* out, const QString& prompt, int maxBytes)
{
    const int fd = ::fileno(in);
    termios saved{};
    const bool terminal = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        (void)::tcsetattr(fd, TCSANOW, &quiet); // echoed it is still read
        SayLine(out, prompt);
    }
    SecretLine line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
        if (line.text.size() >= maxBytes)
            line.tooLong = true;
        else
            line.text += static_cast<char>(c);
    }
    if (terminal)
        (void)::tcsetattr(fd, TCSANOW, &saved);
    if (line.text.endsWith('\r'))
        line.text.chop(1);
    if (line.tooLong)
        line.text.clear();
    return line;
}
