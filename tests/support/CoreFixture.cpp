#include "tests/support/CoreFixture.h"

#include <QDir>

CoreFixture::CoreFixture(QDateTime start)
    : clock(std::move(start)), settings(home.settingsFile(), home.data() + "/settings.txt"),
      journal(clock, home.data()), core{clock, settings, journal, home.data()}
{
    QDir().mkpath(home.data() + "/LogFiles");
    // A journal that cannot open fails the test at its first line, not here.
    (void)journal.OpenDailyLog();
    SetMessagePresenter([this](const MessageRequest& r) { messages.push_back(r); });
}

CoreFixture::~CoreFixture()
{
    SetMessagePresenter({});
    journal.Close();
}

QStringList CoreFixture::events() const
{
    QStringList out;
    for (const QString& line : journal.lines())
        out << line.left(line.lastIndexOf(u' '));
    return out;
}
