#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

struct Core;
class Timer;

// Away: while [Greetings] AwayUntil names a local time still to come, or says
// "always", callers hear GreetingAway.wav. When the time passes Away ends by
// itself: the setting is cleared, the journal says so and `ended` lets the
// front end tell the owner. Switched from the main window, the web page and
// Setup. UI thread.
class Away : public QObject {
    Q_OBJECT
public:
    explicit Away(Core& core);
    ~Away() override;

    bool isOn() const;
    // The setting as written; empty when off.
    QString setting() const;
    // "Away until 2027-01-05 08:00", "Away, with no end" or "Away is off".
    QString statusText() const;

    // `until` is "yyyy-mm-dd hh:mm" or "always"; anything else is refused.
    Result switchOn(const QString& until);
    void switchOff();
    // Looks at the setting again (after Setup wrote it, and at start-up): a time
    // already past ends Away now.
    void check();

signals:
    void changed();
    // Away ended by itself because its time passed.
    void ended();

private:
    void arm();
    void end();

    Core& m_core;
    std::unique_ptr<Timer> m_timer;
};
