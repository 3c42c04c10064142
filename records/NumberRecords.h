#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// The last ten numbers dialled (section `Made`) and the last ten caller numbers
// received (section `Received`) in the settings store, keys "1".."10": key 1 the
// oldest, the highest used key the newest, a missing key no number. Numbers are
// stored exactly as given and may repeat. Written with WriteSetting, so they add
// no line to the settings journal.
constexpr int kNumberRecordCount = 10;

// A list that is not full takes the number at its first empty key, counting from
// "1" (keys after it are left alone, even when an outside edit set them); a full
// list shifts by one, dropping key 1, and puts the number at key 10.
void AddNumberRecord(SettingsStore& settings, const QString& section, const QString& number);

// Called by the dial-out window once a call request was accepted.
void AddMadeNumber(SettingsStore& settings, const QString& number);
// Called by the caller identity capture with the caller number ("UNKNOWN" when
// the line gave none).
void AddReceivedNumber(SettingsStore& settings, const QString& number);

// The non-empty values of keys 1..10 in key order (the records window's lists):
// oldest first, gaps closed.
[[nodiscard]] QStringList ReadNumberRecords(const SettingsStore& settings, const QString& section);
