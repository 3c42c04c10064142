/*
 * Translates the mail and notification settings between the store's text values and plain values,
 * and judges whether a mail set-up can be used. Reading is lenient: addresses are trimmed, an
 * unknown word falls back to messages only, and nothing is rejected. MailSettingsProblem passes
 * judgement separately, on whatever values its caller holds, stored or not. Reading and writing
 * share the same words and separators, so a change to one side needs the same change on the other.
 */
#include "messages/MailSettings.h"

#include "base/SettingsStore.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Codes 0 to 31 and 127 count, so CR, LF and tab do. The addresses end up in header lines, where a
// line break would begin a new header.
bool HoldsLineBreakOrControl(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// The file that holds the password is for its owner's eyes only.
void KeepPrivate(const SettingsStore& settings)
{
    QFile::setPermissions(settings.settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QStringList SplitAddresses(const QString& value)
{
    QStringList out;
    // "a@x; ;b@y," splits into four pieces, of which two are left after the blank ones go.
    for (const QString& piece : value.split(QRegularExpression(QStringLiteral("[;,]"))))
        if (!piece.trimmed().isEmpty())
            out << piece.trimmed();
    return out;
}

MailSettings ReadMailSettings(const SettingsStore& settings)
{
    MailSettings m;
    m.server = settings.ReadSetting(kMailSection, QStringLiteral("Server")).trimmed();
    m.from = settings.ReadSetting(kMailSection, QStringLiteral("From")).trimmed();
    m.to = SplitAddresses(settings.ReadSetting(kMailSection, QStringLiteral("To")));
    // User and password are taken as stored, without trimming, since a blank may belong to them.
    m.user = settings.ReadSetting(kMailSection, QStringLiteral("User"));
    m.password = settings.ReadSetting(kMailSection, QStringLiteral("Password"));
    // Any value but "all", an empty one included, means messages only.
    m.everyRecording = settings.ReadSetting(kMailSection, QStringLiteral("What"))
                           .trimmed()
                           .compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0;
    if (!m.password.isEmpty())
        KeepPrivate(settings);
    return m;
}

void WriteMailSettings(SettingsStore& settings, const MailSettings& mail)
{
    settings.beginBatch();
    settings.WriteSetting(kMailSection, QStringLiteral("Server"), mail.server);
    settings.WriteSetting(kMailSection, QStringLiteral("From"), mail.from);
    settings.WriteSetting(kMailSection, QStringLiteral("To"), mail.to.join(u';'));
    settings.WriteSetting(kMailSection, QStringLiteral("User"), mail.user);
    settings.WriteSetting(kMailSection, QStringLiteral("Password"), mail.password);
    settings.WriteSetting(kMailSection, QStringLiteral("What"),
                          mail.everyRecording ? QStringLiteral("all") : QStringLiteral("messages"));
    settings.endBatch();
    // Done after the batch has ended, and also when the password is empty.
    KeepPrivate(settings);
}

NotifyWhat ReadNotifyWhat(const SettingsStore& settings)
{
    const QString what =
        settings.ReadSetting(kNotifySection, QStringLiteral("What")).trimmed().toLower();
    if (what == QStringLiteral("all"))
        return NotifyWhat::All;
    if (what == QStringLiteral("none"))
        return NotifyWhat::None;
    return NotifyWhat::Messages;
}

void WriteNotifyWhat(SettingsStore& settings, NotifyWhat what)
{
    // Indexed by the enum's value (Messages 0, All 1, None 2): a change of order in NotifyWhat
    // needs the same change here.
    static const char* const names[] = {"messages", "all", "none"};
    settings.WriteSetting(kNotifySection, QStringLiteral("What"),
                          QString::fromLatin1(names[static_cast<int>(what)]));
}

QString MailSettingsProblem(const MailSettings& mail)
{
    // The first problem found is the one reported. An empty server fails here too, so callers that
    // treat "no server" as "mail is off" must test enabled() first.
    if (!mail.server.startsWith(QStringLiteral("smtp://"), Qt::CaseInsensitive) &&
        !mail.server.startsWith(QStringLiteral("smtps://"), Qt::CaseInsensitive))
        return QStringLiteral("Server must be smtp://host:port or smtps://host:port");
    if (mail.from.isEmpty())
        return QStringLiteral("no From address");
    if (mail.to.isEmpty())
        return QStringLiteral("no To address");
    QStringList all = mail.to;
    all << mail.from << mail.server;
    for (const QString& address : all)
        if (HoldsLineBreakOrControl(address))
            return QStringLiteral("an address holds a control character");
    return {};
}
