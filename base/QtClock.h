#pragma once

#include "base/Clock.h"

#include <QElapsedTimer>

// The real clock: QTimer ticks on the Qt event loop and a monotonic millisecond count.
class QtClock final : public Clock {
public:
    QtClock();
    std::int64_t nowMs() const override;
    QDateTime localNow() const override;
    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override;
    OneShot singleShot(int delayMs, std::function<void()> work) override;
    std::unique_ptr<Wake> createWake(std::function<void()> work) override;
    void processEvents() override;

private:
    QElapsedTimer m_elapsed;
};
