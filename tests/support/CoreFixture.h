#pragma once

#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"

#include <memory>
#include <vector>

// A Core on a fake clock and a temporary data folder, with an open journal and
// message boxes recorded instead of shown.
struct CoreFixture {
    explicit CoreFixture(QDateTime start = QDateTime(QDate(2001, 9, 6), QTime(10, 0)));
    ~CoreFixture();

    TempHome home;
    FakeClock clock;
    SettingsStore settings;
    StatusJournal journal;
    Core core;
    std::vector<MessageRequest> messages;

    // Status lines without their trailing time of day.
    QStringList events() const;
};
