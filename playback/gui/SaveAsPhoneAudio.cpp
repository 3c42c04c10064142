/*
 * Proposes a name for a recording, asks where to save it and hands it to SavePhoneAudio() for
 * transcoding. The question goes through a replaceable hook, with the desktop's dialog behind it.
 * The result is false both for a cancelled question and for a failed save, but a message is shown
 * just for the failure.
 */
#include "playback/gui/SaveAsPhoneAudio.h"

#include "audio/PhoneAudio.h"
#include "audio/RecordingName.h"
#include "base/Core.h"
#include "base/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr int kTextMessageFrom = 1802;
constexpr int kTextCallWith = 1803;
constexpr int kTextSaveAs = 1827;
constexpr int kTextMp3Files = 1828;
constexpr int kTextNotSaved = 1833;

} // namespace

SaveTargetQuestion& AskSaveTarget()
{
    // Starts empty, and while it is empty SaveRecordingAsPhoneAudio() opens the file dialog
    // itself. Callers assign through the returned reference, so a replacement stays in force until
    // it is assigned again.
    static SaveTargetQuestion ask;
    return ask;
}

QString PhoneAudioNameFor(const Core& core, const QString& recordingFileName,
                          const QString& callerName)
{
    const RecordingNameParts parts = ParseRecordingName(recordingFileName);
    // A name the parser does not know loses its last extension alone: "a.b.wav" is proposed as
    // "a.b" plus the suffix.
    if (!parts.valid)
        return QFileInfo(recordingFileName).completeBaseName() + kPhoneAudioSuffix;
    return PhoneAudioFileName(core.LoadText(parts.kind == u'A' ? kTextMessageFrom : kTextCallWith),
                              callerName, parts.number, parts.start);
}

bool SaveRecordingAsPhoneAudio(QWidget* owner, const Core& core, const QString& recordingPath,
                               const QString& callerName)
{
    // The desktop names a music folder that need not be there; the dialog would
    // then open in the program's working folder.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    const QString folder = !music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath();
    const QString proposed = QDir(folder).filePath(
        PhoneAudioNameFor(core, QFileInfo(recordingPath).fileName(), callerName));
    QString target;
    if (AskSaveTarget())
        target = AskSaveTarget()(owner, proposed);
    else
        target = QFileDialog::getSaveFileName(owner, core.LoadText(kTextSaveAs), proposed,
                                              core.LoadText(kTextMp3Files));
    if (target.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result saved = SavePhoneAudio(recordingPath, target);
    // Override cursors stack, so this undoes the one set above, and it does so before the message
    // box can appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!saved) {
        ShowMessage(core.LoadText(kTextNotSaved) + u'\n' + saved.error());
        return false;
    }
    return true;
}
