#include "playback/gui/FileManager.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

QObject* OpenInFileManager(const QString& folder, std::function<void()> none)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // A desktop portal may still open it.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            none();
        return nullptr;
    }
    // Nobody's child: the file manager it starts outlives the window that asked,
    // and the program too.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, none](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             none();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, none](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         none();
                         process->deleteLater();
                     });
    process->start(opener, {folder});
    return process;
}
