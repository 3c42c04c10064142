/*
 * Start-up recovery driven by the ".name" marks: a capture file without a mark is not looked at.
 * Each mark yields a recording name, either its own text or one built from the capture's time. If
 * a recording of that name and the matching size already exists, only its list entry is completed;
 * otherwise the capture is written out and then listed. The mark goes after the list entry, so a
 * run cut short before that leaves work the next run finds again.
 */
#include "audio/CaptureRecovery.h"

#include "audio/Capture.h"
#include "audio/RecordingName.h"
#include "audio/RecordingWriter.h"
#include "base/Core.h"
#include "records/RecordLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString nameForCapture(const QString& namePath, const QString& capturePath)
{
    QFile f(namePath);
    QString name;
    if (f.open(QIODevice::ReadOnly))
        name = QString::fromUtf8(f.read(1024)).trimmed();
    // The slash test keeps the result a bare file name, since it is joined to the recording folder
    // later.
    if (ParseRecordingName(name).valid && !name.contains(u'/'))
        return name;
    // Without a usable name the kind is unknown; the capture's own time names it.
    const QFileInfo info(capturePath);
    // Not every file system records a birth time; the last change then stands in for it.
    const QDateTime at = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    return QStringLiteral("M") + RecordingTimestamp(at) + QStringLiteral(".wav");
}

bool listed(const Core& core, const QString& name)
{
    return core.recordLists && (core.recordLists->lstLastTen().contains(name) ||
                                core.recordLists->lstUnread().contains(name));
}

} // namespace

int RecoverCaptures(Core& core)
{
    const QDir folder(Capture::captureFolder(core));
    int recovered = 0;
    const QStringList marks =
        folder.entryList({QStringLiteral("qvrt*.name")}, QDir::Files, QDir::Name);
    for (const QString& mark : marks) {
        const QString namePath = folder.filePath(mark);
        const QString capturePath = namePath.chopped(5);
        const QString name = nameForCapture(namePath, capturePath);
        // Only qvrt0..qvrt3 are reused by the lines; copies moved aside go once done.
        const bool aside = QFileInfo(capturePath).fileName().size() != 5;
        auto done = [&] {
            // A line's own capture file may stay, because StartCapture deletes it before reusing
            // the path.
            QFile::remove(namePath);
            if (aside)
                QFile::remove(capturePath);
        };

        // A crash after the rename but before the list was saved: finish that.
        const QFileInfo existing(core.lineTable.saveFolder + name);
        const qint64 captureBytes = QFileInfo(capturePath).size();
        // Only whole 32-byte blocks count: a 100-byte capture matches a recording of the header
        // plus 96 bytes.
        if (existing.exists() &&
            existing.size() == kRecordingHeaderBytes + captureBytes - captureBytes % 32) {
            if (!listed(core, name))
                AddRecordingToLists(core, name);
            done();
            continue;
        }

        const RecordingFileResult r =
            WriteRecordingFromCapture(capturePath, core.lineTable.saveFolder, name, {}, true);
        switch (r.status) {
        case RecordingFileResult::Status::TooShort:
            done();
            break;
        case RecordingFileResult::Status::Failed:
            core.LogStatus(core.LoadText(1104) + u' ' + name + QStringLiteral(" (") + r.error +
                           u')');
            // Both files stay, so the next start tries this capture again.
            break;
        case RecordingFileResult::Status::Written:
            core.LogStatus(core.LoadText(1105) + u' ' + r.name);
            AddRecordingToLists(core, r.name);
            done();
            ++recovered;
            break;
        }
    }
    return recovered;
}
