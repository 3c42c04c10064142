#include "base/MessageBox.h"

#include <cstdio>
#include <cstdlib>

namespace {
MessagePresenter& presenter()
{
    static MessagePresenter p;
    return p;
}
int& unattendedOverride()
{
    static int v = -1;
    return v;
}
} // namespace

void SetMessagePresenter(MessagePresenter p)
{
    presenter() = std::move(p);
}

void ShowMessage(const QString& text, const QString& title, MessageIcon icon)
{
    const MessageRequest request{text, title, icon};
    if (presenter())
        presenter()(request);
    else
        WriteMessageToStderr(request);
}

bool IsUnattended()
{
    if (unattendedOverride() >= 0)
        return unattendedOverride() == 1;
    const char* v = std::getenv("PARLOWIN_UNATTENDED");
    return v && QByteArray(v) == "1";
}

void SetUnattended(bool unattended)
{
    unattendedOverride() = unattended ? 1 : 0;
}

void WriteMessageToStderr(const MessageRequest& request)
{
    const QByteArray line =
        "MessageBox [" + request.title.toUtf8() + "] " + request.text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}
