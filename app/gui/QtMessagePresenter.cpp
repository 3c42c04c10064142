/*
 * Registers one lambda as the message presenter. For each request it builds a box on the stack and
 * runs it in a nested event loop until it is answered.
 */
#include "app/gui/QtMessagePresenter.h"

#include "base/Clock.h"
#include "base/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void InstallQtMessagePresenter(Clock& clock)
{
    // The lambda keeps a reference to the clock, so the clock must outlive the installed
    // presenter.
    SetMessagePresenter([&clock](const MessageRequest& request) {
        QMessageBox box(iconOf(request.icon), request.title, request.text, QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        // Declared after the box, so it is cancelled before the box goes.
        OneShot answer;
        if (IsUnattended()) {
            WriteMessageToStderr(request);
            // Scheduled before exec(), which blocks until the box closes; a timer set after it
            // would come too late.
            answer = clock.singleShot(1000, [&box] {
                if (box.defaultButton())
                    box.defaultButton()->click();
            });
        }
        box.exec();
    });
}
