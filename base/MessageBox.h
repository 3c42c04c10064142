#pragma once

#include <QString>
#include <functional>

enum class MessageIcon { None, Information, Exclamation, Critical, Question };

struct MessageRequest {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
};

// Every message box of the program goes through here: OK-only, modal. The
// windowed program installs a presenter that shows a real box; tests install
// one that records the request. Without a presenter the box is written to
// standard error, which is also what unattended runs see.
using MessagePresenter = std::function<void(const MessageRequest&)>;

void SetMessagePresenter(MessagePresenter presenter);
void ShowMessage(const QString& text, const QString& title = QStringLiteral("Parlowin"),
                 MessageIcon icon = MessageIcon::None);

// True when PARLOWIN_UNATTENDED=1: each box is answered with its default button
// after one second, and its title and text go to standard error.
bool IsUnattended();
// Scripted runs are unattended whatever the environment says.
void SetUnattended(bool unattended);

// How an unattended run reports a box on standard error.
void WriteMessageToStderr(const MessageRequest& request);
