#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// How each language joins its prompt files into phrases: the ids in the order
// they are played (SpokenPrompts turns them into files). English says
// "Message two. Monday, January second, three forty-five P M."; Chinese says
// the date before the weekday and the part of the day before the hour, counts
// with 通 and says 两 for two of something.
namespace promptphrases {

enum class Speech { English, Chinese };

// A number as counted ("two messages", 两通); Chinese `counting` false says 二.
QStringList Number(Speech speech, int value, bool counting = true);
// "You have three new messages." or "No new messages."
QStringList NewMessageCount(Speech speech, int count);
// The message's place, its day and time (when valid) and its caller.
QStringList MessageHeader(Speech speech, int ordinal, const QDateTime& when, const QString& number);
// The day and time alone, local time.
QStringList DayAndTime(Speech speech, const QDateTime& when);
// "From" and the digits, or "unknown caller" when the number has none. A SIP
// address is said by its user part only.
QStringList Caller(const QString& number);

} // namespace promptphrases
