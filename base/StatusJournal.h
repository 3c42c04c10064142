#pragma once

#include "base/Result.h"

#include <QFile>
#include <QObject>
#include <QStringList>

class Clock;

// The running journal of events: each status line is shown in the status list and
// written to today's file LogFiles/yy-mm-dd.txt of the data folder, CR LF ended.
class StatusJournal : public QObject {
    Q_OBJECT
public:
    // dataFolder: the program's data folder (LogFiles lives in it).
    StatusJournal(Clock& clock, QString dataFolder, QObject* parent = nullptr);

    // Shows today's journal so far and opens it for appending, or creates it.
    // A failure gives the reason (start-up stops then).
    Result OpenDailyLog();
    // The handler of timLog (every 60000 ms): reopens the day's file just after
    // midnight, strictly between 00:00:01 and 00:01:30. When the file cannot be
    // opened, one line on standard error says so; the status lines that follow
    // are kept and each tries again, and once the file opens they are written to
    // it in order.
    void RollDailyLog();
    // Appends "text" + " " + time of day to the status list and to the open file.
    void LogStatus(const QString& text);
    void Close();

    // The status list's content, oldest first: at most kMaxListLines, the
    // newest. The day's files keep every line; the list is what a program
    // running for months holds in memory, so it keeps what a list box of old
    // held and lets the oldest go.
    static constexpr qsizetype kMaxListLines = 32767;
    const QStringList& lines() const { return m_lines; }
    QString currentFilePath() const { return m_file.fileName(); }
    bool isOpen() const { return m_file.isOpen(); }
    static QString FileNameFor(const QDate& date); // "yy-mm-dd.txt"

signals:
    // A line was added at the end of the status list (the list selects it).
    void lineAdded(const QString& line);

private:
    Result openToday();
    // Opens the day's file for a roll or a retry of one; lines kept meanwhile go
    // into it.
    void reopen();
    void writeLine(const QString& line);
    void addToList(const QString& line);

    Clock& m_clock;
    QString m_folder;
    QFile m_file;
    QStringList m_lines;
    // Lines reported while a roll has the file closed, or could not open it;
    // written once it opens.
    QStringList m_pending;
    bool m_rolling = false;
    // The last roll could not open the day's file: the next status line tries again.
    bool m_reopenFailed = false;
};

// The time of day in the user's locale, with seconds and without a time zone
// (14:05:09, 9:41:07 or 9:41:07 AM).
QString TimeOfDayText(const QTime& time);
