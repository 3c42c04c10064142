/*
 * Keeps unsent mails as files in one folder, so that they outlast a restart. add writes a mail's
 * files, pending reads the folder afresh at each call, and remove deletes the pair. No list is
 * held in memory: the folder is the only state, and the file names carry the sending order.
 */
#include "messages/Outbox.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const QString kMailSuffix = QStringLiteral(".mail");
const QString kCopySuffix = QStringLiteral(".wav");

} // namespace

// The id begins with the time in UTC, so a change of local time does not upset the order. The 12
// hex digits after it tell apart mails of the same second, whose order among themselves is random.
// pending must not run between the two writes: it would take the new copy for a leftover.
Result Outbox::add(OutgoingMail& mail, const QString& recording)
{
    if (!QDir().mkpath(m_folder))
        return Result::failure(QStringLiteral("cannot make the folder %1").arg(m_folder));
    // Named by creation time first, so the folder's order is the order to send in.
    mail.id = mail.created.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
              QUuid::createUuid().toString(QUuid::Id128).left(12);
    mail.recordingCopy.clear();
    if (!recording.isEmpty()) {
        QFile in(recording);
        if (!in.open(QIODevice::ReadOnly))
            return Result::failure(QStringLiteral("%1: %2").arg(recording, in.errorString()));
        mail.recordingCopy = mail.id + kCopySuffix;
        if (Result r = WriteFileAtomically(copyPath(mail), in.readAll()); !r)
            return r;
    }
    if (Result r = WriteFileAtomically(m_folder + u'/' + mail.id + kMailSuffix, mail.toJson());
        !r) {
        if (!mail.recordingCopy.isEmpty())
            QFile::remove(copyPath(mail));
        return r;
    }
    return {};
}

std::vector<OutgoingMail> Outbox::pending() const
{
    std::vector<OutgoingMail> mails;
    const QDir dir(m_folder);
    QStringList referenced;
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + kMailSuffix}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        OutgoingMail mail;
        // A file that cannot be opened or parsed is passed over and does not hold up the others.
        if (file.open(QIODevice::ReadOnly) && OutgoingMail::fromJson(file.readAll(), mail)) {
            // The file's name overrides the id stored inside, because remove builds its path from
            // the id.
            mail.id = QFileInfo(name).completeBaseName();
            referenced << mail.recordingCopy;
            mails.push_back(mail);
        }
    }
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + kCopySuffix}, QDir::Files, QDir::Name))
        if (!referenced.contains(name))
            QFile::remove(dir.filePath(name));
    return mails;
}

void Outbox::remove(const OutgoingMail& mail)
{
    QFile::remove(m_folder + u'/' + mail.id + kMailSuffix);
    if (!mail.recordingCopy.isEmpty())
        QFile::remove(copyPath(mail));
}

QString Outbox::copyPath(const OutgoingMail& mail) const
{
    return m_folder + u'/' + mail.recordingCopy;
}
