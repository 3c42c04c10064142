/*
 * Reads and writes the toll saver switch in the settings and caps the ring count while unheard
 * messages wait.
 */
#include "rules/TollSaver.h"

#include "base/SettingsStore.h"

namespace {

const QString kSection = QStringLiteral("Remote");
const QString kKey = QStringLiteral("TollSaver");

} // namespace

bool ReadTollSaver(const SettingsStore& settings)
{
    return settings.ReadSetting(kSection, kKey).trimmed() == QStringLiteral("1");
}

void WriteTollSaver(SettingsStore& settings, bool on)
{
    settings.SaveConfig(kSection, kKey, on ? 1 : 0);
}

int TollSaverRings(int rings, bool tollSaver, int unheardMessages)
{
    // With one unheard message, 5 rings become 2.
    if (tollSaver && unheardMessages > 0 && rings > kTollSaverRings)
        return kTollSaverRings;
    return rings;
}
