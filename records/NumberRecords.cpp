#include "records/NumberRecords.h"

#include "base/SettingsStore.h"

#include <array>

namespace {

QString Key(int k)
{
    return QString::number(k);
}

} // namespace

void AddNumberRecord(SettingsStore& settings, const QString& section, const QString& number)
{
    // Slot 10 is the working slot that the shift of a full list reads from.
    std::array<QString, kNumberRecordCount + 1> slot;
    settings.beginBatch();
    bool placed = false;
    for (int i = 0; i < kNumberRecordCount && !placed; ++i) {
        slot[i] = settings.ReadSetting(section, Key(i + 1));
        if (slot[i].isEmpty()) {
            slot[i] = number;
            // Keys up to the new one are rewritten as read; later keys are not
            // touched, so an edited key past a gap keeps its value.
            for (int k = 1; k <= kNumberRecordCount; ++k)
                if (!slot[k - 1].isEmpty())
                    settings.WriteSetting(section, Key(k), slot[k - 1]);
            placed = true;
        } else {
            slot[kNumberRecordCount] = number;
        }
    }
    if (!placed)
        for (int k = 1; k <= kNumberRecordCount; ++k)
            settings.WriteSetting(section, Key(k), slot[k]);
    // One rewrite of the settings file for the whole shift.
    settings.endBatch();
}

void AddMadeNumber(SettingsStore& settings, const QString& number)
{
    AddNumberRecord(settings, QStringLiteral("Made"), number);
}

void AddReceivedNumber(SettingsStore& settings, const QString& number)
{
    AddNumberRecord(settings, QStringLiteral("Received"), number);
}

QStringList ReadNumberRecords(const SettingsStore& settings, const QString& section)
{
    QStringList out;
    for (int k = 1; k <= kNumberRecordCount; ++k) {
        const QString value = settings.ReadSetting(section, Key(k));
        if (!value.isEmpty())
            out << value;
    }
    return out;
}
