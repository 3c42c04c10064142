/*
 * Builds lists of phrase ids, in the order they are to be spoken, for numbers, dates, times and
 * callers. The public functions choose between English and Chinese word order and join the results
 * of the helpers, which append to a shared list. `MessageHeader` puts the pieces together: message
 * number, day and time, then caller. No sound is handled here.
 */
#include "audio/PromptPhrases.h"

#include <algorithm>

namespace promptphrases {

namespace {

QString Id(const char* prefix, int n)
{
    return QString::fromLatin1(prefix) + QString::number(n);
}

// Above what the words are made for (a million; Chinese a hundred million) a
// number is said digit by digit, which is at least understood.
void AddDigits(QStringList& ids, int value)
{
    for (const QChar c : QString::number(value))
        ids << Id("n-", c.digitValue());
}

// Splits off the thousands and speaks them by calling itself, then hundreds, then the rest: 12345
// gives n-12 thousand n-3 hundred n-40 n-5. A remainder of zero returns early, so n-0 is said only
// for zero itself.
void AddEnglish(QStringList& ids, int n)
{
    if (n >= 1000000) {
        AddDigits(ids, n);
        return;
    }
    if (n >= 1000) {
        AddEnglish(ids, n / 1000);
        ids << QStringLiteral("thousand");
        n %= 1000;
        if (n == 0)
            return;
    }
    if (n >= 100) {
        ids << Id("n-", n / 100) << QStringLiteral("hundred");
        n %= 100;
        if (n == 0)
            return;
    }
    if (n < 20) {
        ids << Id("n-", n);
        return;
    }
    ids << Id("n-", n / 10 * 10);
    if (n % 10 != 0)
        ids << Id("n-", n % 10);
}

// Below ten thousand. A zero inside is said once (一百零五, 一千零一十); a
// number of its own starting with ten drops the one (十五), inside a bigger
// one it keeps it (一百一十).
void AddChineseBelow10000(QStringList& ids, int n, bool inside)
{
    static const struct {
        int place;
        const char* id;
    } kPlaces[] = {{1000, "thousand"}, {100, "hundred"}, {10, "n-10"}, {1, nullptr}};
    bool started = false;
    bool zero = false;
    for (const auto& p : kPlaces) {
        const int d = n / p.place % 10;
        if (d == 0) {
            // A zero is only remembered here, and spoken when a later digit follows: 105 gives n-1
            // hundred n-0 n-5, while 1200 ends after "hundred". Leading zeros do not count.
            zero = zero || started;
            continue;
        }
        if (zero)
            ids << QStringLiteral("n-0");
        zero = false;
        // 15 gives n-10 n-5, but 110 gives n-1 hundred n-1 n-10.
        if (!(p.place == 10 && d == 1 && !started && !inside))
            ids << Id("n-", d);
        if (p.id)
            ids << QString::fromLatin1(p.id);
        started = true;
    }
}

void AddChinese(QStringList& ids, int n, bool counting)
{
    if (n == 0) {
        ids << QStringLiteral("n-0");
        return;
    }
    // Applies when the whole number is 2; 12 still ends in n-2.
    if (n == 2 && counting) {
        ids << QStringLiteral("liang");
        return;
    }
    if (n >= 100000000) {
        AddDigits(ids, n);
        return;
    }
    if (n >= 10000) {
        AddChineseBelow10000(ids, n / 10000, false);
        ids << QStringLiteral("ten-thousand");
        n %= 10000;
        if (n == 0)
            return;
        // Zeros at the front of the remainder are not noticed by the helper, so the gap is spoken
        // here: 10015 gives n-1 ten-thousand n-0 n-1 n-10 n-5.
        if (n < 1000)
            ids << QStringLiteral("n-0");
        AddChineseBelow10000(ids, n, true);
        return;
    }
    AddChineseBelow10000(ids, n, false);
}

// Midnight and noon both become 12, and 13 becomes 1.
int Hour12(int hour)
{
    return hour % 12 == 0 ? 12 : hour % 12;
}

// 0:05 gives n-12 oh n-5 am; 14:00 gives n-2 pm, with no word for the minutes.
void AddEnglishTime(QStringList& ids, const QTime& t)
{
    AddEnglish(ids, Hour12(t.hour()));
    const int m = t.minute();
    if (m > 0 && m < 10)
        ids << QStringLiteral("oh") << Id("n-", m);
    else if (m >= 10)
        AddEnglish(ids, m);
    ids << (t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString ChinesePartOfDay(int hour)
{
    if (hour < 5)
        return QStringLiteral("small-hours");
    if (hour < 12)
        return QStringLiteral("morning");
    if (hour == 12)
        return QStringLiteral("noon");
    if (hour < 18)
        return QStringLiteral("afternoon");
    return QStringLiteral("evening");
}

void AddChineseTime(QStringList& ids, const QTime& t)
{
    ids << ChinesePartOfDay(t.hour());
    // 两点, but 十二点.
    AddChinese(ids, Hour12(t.hour()), true);
    ids << QStringLiteral("hour");
    // 14:05 gives afternoon liang hour n-0 n-5 minute. A full hour ends after "hour".
    const int m = t.minute();
    if (m == 0)
        return;
    if (m < 10)
        ids << QStringLiteral("n-0");
    AddChinese(ids, m, false);
    ids << QStringLiteral("minute");
}

} // namespace

QStringList Number(Speech speech, int value, bool counting)
{
    QStringList ids;
    // A negative value is spoken as zero.
    value = std::max(value, 0);
    if (speech == Speech::English)
        AddEnglish(ids, value);
    else
        AddChinese(ids, value, counting);
    return ids;
}

QStringList NewMessageCount(Speech speech, int count)
{
    if (count <= 0)
        return {QStringLiteral("no-new-messages")};
    return QStringList{QStringLiteral("you-have")} + Number(speech, count) +
           QStringList{count == 1 ? QStringLiteral("new-message") : QStringLiteral("new-messages")};
}

QStringList DayAndTime(Speech speech, const QDateTime& when)
{
    if (!when.isValid())
        return {};
    // Converted before the date is taken, since the local day can differ from the day in the
    // stored time zone.
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    QStringList ids;
    if (speech == Speech::English) {
        ids << Id("weekday-", d.dayOfWeek()) << Id("month-", d.month()) << Id("day-", d.day());
        AddEnglishTime(ids, local.time());
    } else {
        ids << Id("month-", d.month()) << Id("day-", d.day()) << Id("weekday-", d.dayOfWeek());
        AddChineseTime(ids, local.time());
    }
    return ids;
}

QStringList Caller(const QString& number)
{
    QString user = number.trimmed();
    // "sip:+4930123@host": the host's digits are no part of the caller's number.
    const int at = user.indexOf(u'@');
    if (at >= 0)
        user.truncate(at);
    QStringList digits;
    bool anyDigit = false;
    // Letters, blanks and punctuation are skipped, so "sip:+49" gives digit-plus digit-4 digit-9.
    for (const QChar c : user) {
        if (c >= u'0' && c <= u'9') {
            digits << Id("digit-", c.digitValue());
            anyDigit = true;
        } else if (c == u'*') {
            digits << QStringLiteral("digit-star");
        } else if (c == u'#') {
            digits << QStringLiteral("digit-hash");
        } else if (c == u'+') {
            digits << QStringLiteral("digit-plus");
        }
    }
    // Signs alone are not a number: "anonymous" and "*" both end here.
    if (!anyDigit)
        return {QStringLiteral("unknown-caller")};
    return QStringList{QStringLiteral("from")} + digits;
}

// English says "message" before the number, Chinese puts "ordinal" and the number first. There
// `counting` is false, so the second message is n-2 and not "liang". An invalid time adds nothing,
// and the caller follows directly.
QStringList MessageHeader(Speech speech, int ordinal, const QDateTime& when, const QString& number)
{
    QStringList ids;
    if (speech == Speech::English)
        ids << QStringLiteral("message") << Number(speech, ordinal);
    else
        ids << QStringLiteral("ordinal") << Number(speech, ordinal, false)
            << QStringLiteral("message");
    return ids + DayAndTime(speech, when) + Caller(number);
}

} // namespace promptphrases
