#include "base/StatusJournal.h"

#include "base/Clock.h"
#include "base/Diagnostic.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

QString TimeOfDayText(const QTime& time)
{
    // QLocale() is the user's locale unless a test has set another default.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Short formats drop the seconds; the long ones carry a time zone. Take the
    // short one and put the seconds back after the minutes.
    if (!format.contains(u's'))
        format.replace(QRegularExpression(QStringLiteral("(mm?)")), QStringLiteral("\\1:ss"));
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return locale.toString(time, format).trimmed();
}

StatusJournal::StatusJournal(Clock& clock, QString dataFolder, QObject* parent)
    : QObject(parent), m_clock(clock), m_folder(std::move(dataFolder))
{
}

QString StatusJournal::FileNameFor(const QDate& date)
{
    return date.toString(QStringLiteral("yy-MM-dd")) + QStringLiteral(".txt");
}

void StatusJournal::addToList(const QString& line)
{
    m_lines.append(line);
    if (m_lines.size() > kMaxListLines)
        m_lines.removeFirst();
    emit lineAdded(line);
}

Result StatusJournal::openToday()
{
    const QString dir = m_folder + QStringLiteral("/LogFiles");
    const QString path = dir + u'/' + FileNameFor(m_clock.localNow().date());
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(path);
    if (QFile::exists(path)) {
        if (!m_file.open(QIODevice::ReadOnly))
            return Result::failure(QStringLiteral("%1: %2").arg(path, m_file.errorString()));
        const QByteArray raw = m_file.readAll();
        m_file.close();
        // Opened for appending before its lines are shown: a roll that fails here
        // is tried again at each status line, and must not show them each time.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return Result::failure(QStringLiteral("%1: %2").arg(path, m_file.errorString()));
        // A crash in the middle of a line left it without its CR LF; end it, or
        // the next event would be glued to it.
        if (!raw.isEmpty() && !raw.endsWith('\n')) {
            m_file.write("\r\n");
            m_file.flush();
        }
        const QString text = QString::fromUtf8(raw);
        QStringList old = text.split(u'\n');
        if (!old.isEmpty() && old.last().isEmpty())
            old.removeLast();
        for (QString& l : old) {
            if (l.endsWith(u'\r'))
                l.chop(1);
            addToList(l);
        }
        m_clock.processEvents();
    } else if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return Result::failure(QStringLiteral("%1: %2").arg(path, m_file.errorString()));
    }
    return {};
}

Result StatusJournal::OpenDailyLog()
{
    return openToday();
}

void StatusJournal::RollDailyLog()
{
    const QTime t = m_clock.localNow().time();
    if (!(t > QTime(0, 0, 1) && t < QTime(0, 1, 30)))
        return;
    reopen();
}

void StatusJournal::reopen()
{
    m_rolling = true;
    const Result opened = openToday();
    m_rolling = false;
    if (!opened) {
        if (!m_reopenFailed)
            WriteDiagnostic(QStringLiteral("cannot open the journal file %1; its lines are kept "
                                           "and written once it opens")
                                .arg(opened.error()));
        m_reopenFailed = true;
        return;
    }
    m_reopenFailed = false;
    for (const QString& l : std::as_const(m_pending))
        writeLine(l);
    m_pending.clear();
}

void StatusJournal::writeLine(const QString& line)
{
    // Flushed per line: the journal is what survives a crash.
    m_file.write(line.toUtf8() + "\r\n");
    m_file.flush();
}

void StatusJournal::LogStatus(const QString& text)
{
    const QString line = text + u' ' + TimeOfDayText(m_clock.localNow().time());
    addToList(line);
    if (m_rolling) {
        m_pending.append(line);
        return;
    }
    if (m_reopenFailed) {
        m_pending.append(line);
        reopen();
        return;
    }
    if (m_file.isOpen())
        writeLine(line);
}

void StatusJournal::Close()
{
    m_file.close();
}
