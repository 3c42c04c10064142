#include "config/NoticeSetup.h"

#include "base/Core.h"
#include "base/NumericText.h"
#include "base/SettingsStore.h"

#include <QStringList>
#include <algorithm>

namespace {

const QString kNotice = QStringLiteral("Notice");

} // namespace

NoticeFields LoadNoticeFields(const Core& core, const std::array<bool, kLineCount>& halfDuplex)
{
    NoticeFields f;
    const SettingsStore& s = core.settings;
    f.txtNoticeBeep = NumberText(
        std::max(0, ToWhole32(NumericValue(s.ReadSetting(kNotice, QStringLiteral("Beep"))))));
    f.txtNoticeAnnounce = s.ReadSetting(kNotice, QStringLiteral("Announce"));
    QStringList lines;
    for (int k = 0; k < kLineCount; ++k)
        if (halfDuplex[k])
            lines << QString::number(k);
    if (!lines.isEmpty())
        f.lblNoticeLines = core.LoadText(1294) + u' ' + lines.join(QStringLiteral(", "));
    return f;
}

void SaveNoticeFields(SettingsStore& settings, const NoticeFields& fields)
{
    // A notice nobody set stays unwritten: the settings file and its journal
    // gain the section only once the user gives it a value.
    const int beep = std::max(0, ToWhole32(NumericValue(fields.txtNoticeBeep)));
    const QString stored = settings.ReadSetting(kNotice, QStringLiteral("Beep"));
    if (beep != std::max(0, ToWhole32(NumericValue(stored))))
        settings.SaveConfig(kNotice, QStringLiteral("Beep"), beep);
    const QString announce = fields.txtNoticeAnnounce.trimmed();
    if (announce != settings.ReadSetting(kNotice, QStringLiteral("Announce")))
        settings.SaveConfig(kNotice, QStringLiteral("Announce"), announce);
}
