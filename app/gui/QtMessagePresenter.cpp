#include "app/gui/QtMessagePresenter.h"

#include "app/Clock.h"
#include "app/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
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
    SetMessagePresenter([&clock](const MessageRequest& request) {
        QMessageBox box(iconOf(request.icon), request.title, request.text, QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        if (IsUnattended()) {
            WriteMessageToStderr(request);
            // The box may already be gone when the second is up (the program ended).
            QPointer<QMessageBox> answer(&box);
            clock.singleShot(1000, [answer] {
                if (answer && answer->defaultButton())
                    answer->defaultButton()->click();
            });
        }
        box.exec();
    });
}
