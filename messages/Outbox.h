#pragma once

#include "base/Result.h"
#include "messages/OutgoingMail.h"

#include <QString>
#include <vector>

// The mails that have not reached the server yet, in the folder `Outbox` of the
// data folder. Each mail is two files: the recording's own copy (`<id>.wav`),
// written first, and the mail itself (`<id>.mail`), written atomically after it,
// so a listed mail always has its recording, and a recording deleted or moved
// before its mail went out is still mailed. Sent, the `.mail` file goes first: a
// restart after that never sends it again.
class Outbox {
public:
    explicit Outbox(QString folder) : m_folder(std::move(folder)) {}

    // Keeps `mail`, copying `recording` (when given) beside it; fills in its id
    // and the copy's name. Nothing is kept when it fails.
    Result add(OutgoingMail& mail, const QString& recording);
    // The waiting mails, oldest first. A `.wav` left alone by a crash between
    // the two writes is removed.
    std::vector<OutgoingMail> pending() const;
    // The server took it.
    void remove(const OutgoingMail& mail);
    // The path of the recording's copy of `mail`.
    QString copyPath(const OutgoingMail& mail) const;

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};
