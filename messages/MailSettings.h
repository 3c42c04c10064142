#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// What the sections "Mail" and "Notify" of the settings say. No server means no
// mail. The password is read here and handed to the transfer only; nothing shows,
// journals or mails it.
struct MailSettings {
    QString server; // smtp://host:port or smtps://host:port
    QString from;
    QStringList to;
    QString user;
    QString password;
    bool everyRecording = false; // What=all; otherwise messages only

    bool enabled() const { return !server.isEmpty(); }
};

enum class NotifyWhat { Messages, All, None };

inline const QString kMailSection = QStringLiteral("Mail");
inline const QString kNotifySection = QStringLiteral("Notify");

MailSettings ReadMailSettings(const SettingsStore& settings);
void WriteMailSettings(SettingsStore& settings, const MailSettings& mail);
NotifyWhat ReadNotifyWhat(const SettingsStore& settings);
void WriteNotifyWhat(SettingsStore& settings, NotifyWhat what);

// The addresses of a To= value: separated by ";" (or ","), blanks and empty
// pieces dropped.
QStringList SplitAddresses(const QString& value);

// Why `mail` cannot be used, or empty: a server that is neither smtp:// nor
// smtps://, no sender, no recipient, or an address holding a line break.
QString MailSettingsProblem(const MailSettings& mail);
