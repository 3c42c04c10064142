#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the program says into a line, as prompt files played one after the
// other. The shipped prompts are spoken once, at build time, by espeak-ng
// (English; Mandarin for both Chinese interfaces) and installed with the
// program; a recording of the user's own with the same name in the data
// folder's "Prompts/<language>/" folder ("en", "zh-Hans", "zh-Hant") is played
// instead. A path is returned whether or not the file is there: a player passes
// over a missing one.
//
// Sentences are named by id:
//   "pin-wrong", "locked", "you-have", "new-message", "new-messages",
//   "no-new-messages", "message", "from", "unknown-caller", "menu", "help",
//   "deleted", "kept", "no-more-messages", "heard-messages",
//   "no-heard-messages", "record-greeting", "greeting-review",
//   "greeting-choice", "greeting-kept", "greeting-unchanged", "goodbye",
//   "away-on", "away-off", "beep", "greeting".
// Numbers, days and times are joined from smaller files by each language's
// rules: "n-0".."n-19" and the tens "n-20".."n-90", "hundred", "thousand",
// "weekday-1".."weekday-7" (Monday first), "month-1".."month-12", "day-1"..
// "day-31", the caller's "digit-0".."digit-9", "digit-star", "digit-hash",
// "digit-plus"; English adds "oh", "am", "pm"; Chinese adds "liang",
// "ten-thousand", "ordinal", "hour", "minute" and the parts of the day
// "small-hours", "morning", "noon", "afternoon", "evening".
class SpokenPrompts {
public:
    // `languageBase` as TextTable's: 0 English, 1000 Simplified Chinese, 2000
    // Traditional Chinese.
    SpokenPrompts(QString dataFolder, int languageBase);

    // Where the shipped prompts are: PARLOWIN_PROMPTS when set, else beside the
    // executable in a build tree, else the package's share folder.
    static QString shippedFolder();
    // The folder name of a language: "en", "zh-Hans" or "zh-Hant".
    static QString languageFolder(int languageBase);
    // Every sentence id above, for whoever lists or checks them.
    static QStringList sentenceIds();

    QString sentence(const QString& id) const;
    // "You have three new messages." / "No new messages."
    QStringList newMessageCount(int count) const;
    // "Message two. Monday, January 2, 3:45 PM. From 5 5 5 1 2 3." (an empty
    // number: "unknown caller"); Chinese says the date first.
    QStringList messageHeader(int ordinal, const QDateTime& when, const QString& number) const;
    // A number as it is said when counting ("three", Chinese "两" for two).
    QStringList number(int value) const;
    // The caller's number digit by digit, "*", "#" and "+" said, anything else
    // passed over; "unknown caller" when no digit is left.
    QStringList callerNumber(const QString& number) const;
    // The greeting played when the user has recorded none.
    QString builtInGreeting() const;

private:
    QStringList files(const QStringList& ids) const;

    QString m_dataFolder;
    int m_languageBase = 0;
    QString m_shipped;
};
