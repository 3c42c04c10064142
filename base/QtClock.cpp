#include "base/QtClock.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(std::function<void()> onTimeout)
    {
        // Millisecond-exact: the pickup decision has a tolerance of 100 ms and the
        // buffer hand-over runs every millisecond.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this, f = std::move(onTimeout)] {
            if (m_interval > 0)
                f();
        });
    }
    void setInterval(int intervalMs) override
    {
        m_interval = intervalMs;
        m_timer.setInterval(intervalMs);
        if (m_enabled)
            restart();
    }
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override
    {
        m_enabled = enabled;
        if (enabled)
            restart();
        else
            m_timer.stop();
    }
    bool isEnabled() const override { return m_enabled; }

private:
    void restart()
    {
        if (m_interval > 0)
            m_timer.start(m_interval);
        else
            m_timer.stop();
    }
    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};

class QtOneShot final : public OneShot::Pending {
public:
    QtOneShot(int delayMs, std::function<void()> work) : m_work(std::move(work))
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Moved out first: the work may destroy this object, and the timer with it.
            const auto work = std::move(m_work);
            work();
        });
        m_timer.start(std::max(delayMs, 0));
    }
    bool isPending() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_work;
};

// A queued call on an object of the UI thread; the object's destruction drops a
// call still queued for it.
class QtWake final : public QObject, public Wake {
public:
    explicit QtWake(std::function<void()> work) : m_work(std::move(work)) {}
    void post() override
    {
        if (m_queued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued.store(false);
                m_work();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_queued{false};
};

} // namespace

std::unique_ptr<Wake> QtClock::createWake(std::function<void()> work)
{
    return std::make_unique<QtWake>(std::move(work));
}

QtClock::QtClock()
{
    m_elapsed.start();
}

std::int64_t QtClock::nowMs() const
{
    return m_elapsed.elapsed();
}

QDateTime QtClock::localNow() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<Timer> QtClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<QtTimer>(std::move(onTimeout));
}

OneShot QtClock::singleShot(int delayMs, std::function<void()> work)
{
    return OneShot(std::make_unique<QtOneShot>(delayMs, std::move(work)));
}

void QtClock::processEvents()
{
    QCoreApplication::processEvents();
}
