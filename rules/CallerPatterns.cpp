#include "rules/CallerPatterns.h"

#include <QRegularExpression>

#include <optional>

namespace {

bool IsNumberCharacter(QChar c)
{
    return c.isDigit() || c == u'+' || c == u'#' || c == u'*' || c == u'?';
}

bool OneOf(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "*" only at the end: a star inside a number is a key of the keypad, which some
// exchanges send, and is compared as itself.
bool NumberMatches(const QString& pattern, const QString& number)
{
    const bool prefix = pattern.endsWith(u'*');
    const QString head = prefix ? pattern.chopped(1) : pattern;
    if (prefix ? number.size() < head.size() : number.size() != head.size())
        return false;
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == u'?' ? !number[i].isDigit() : head[i] != number[i])
            return false;
    }
    return true;
}

// The number of an exact pattern: what stands between the quotes of
// `number "..."` (the word in any case, blanks before the quote optional).
std::optional<QString> ExactNumber(const QString& pattern)
{
    const QString text = pattern.trimmed();
    constexpr qsizetype kWord = 6; // "number"
    if (!text.startsWith(QLatin1String("number"), Qt::CaseInsensitive))
        return std::nullopt;
    const QString quoted = text.mid(kWord).trimmed();
    if (quoted.size() < 3 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"'))
        return std::nullopt;
    return quoted.mid(1, quoted.size() - 2);
}

} // namespace

QString PlainNumber(const QString& number)
{
    QString plain;
    for (QChar c : number)
        if (c != u' ' && c != u'-' && c != u'\t')
            plain += c;
    return plain;
}

PatternKind KindOfPattern(const QString& pattern)
{
    const QString text = pattern.simplified();
    if (text.isEmpty())
        return PatternKind::Invalid;
    if (OneOf(text, {"withheld", "private", "anonymous"}))
        return PatternKind::Withheld;
    if (OneOf(text, {"out of area", "unavailable"}))
        return PatternKind::OutOfArea;
    if (ExactNumber(text))
        return PatternKind::Exact;
    const QString plain = PlainNumber(text);
    if (!plain.isEmpty() && std::all_of(plain.begin(), plain.end(), IsNumberCharacter))
        return PatternKind::Number;
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return PatternKind::Invalid;
    return PatternKind::Name;
}

bool PatternMatches(const QString& pattern, const CallerIdentity& caller)
{
    switch (KindOfPattern(pattern)) {
    case PatternKind::Invalid:
        return false;
    case PatternKind::Withheld:
        return caller.absence == CallerIdentity::Absence::Withheld;
    case PatternKind::OutOfArea:
        return caller.absence == CallerIdentity::Absence::OutOfArea;
    case PatternKind::Number: {
        const QString number = PlainNumber(caller.number);
        if (number.isEmpty() || number == QLatin1String("UNKNOWN"))
            return false;
        return NumberMatches(PlainNumber(pattern.simplified()), number);
    }
    case PatternKind::Exact:
        return caller.absence == CallerIdentity::Absence::None &&
               caller.number == ExactNumber(pattern).value_or(QString());
    case PatternKind::Name: {
        if (caller.name.isEmpty() || caller.name == QLatin1String("UNKNOWN"))
            return false;
        // Only "*" and "?" are wildcards: a name may hold brackets or a backslash,
        // which a shell-style wildcard would read as syntax.
        QString re;
        QString literal;
        for (QChar c : pattern.simplified()) {
            if (c != u'*' && c != u'?') {
                literal += c;
                continue;
            }
            // Escaped a run at a time, so a character outside the basic plane
            // stays whole.
            re += QRegularExpression::escape(literal) +
                  (c == u'*' ? QStringLiteral(".*") : QStringLiteral("."));
            literal.clear();
        }
        re += QRegularExpression::escape(literal);
        const QRegularExpression whole(QRegularExpression::anchoredPattern(re),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
        return whole.match(caller.name.simplified()).hasMatch();
    }
    }
    return false;
}

QString ExactPatternFor(const QString& number)
{
    if (number.trimmed().isEmpty() || number == QLatin1String("UNKNOWN"))
        return QStringLiteral("withheld");
    // A number as a person writes it stays readable; "?" anywhere and a "*" at
    // the end would be wildcards in it.
    if (KindOfPattern(number) == PatternKind::Number && !number.contains(u'?') &&
        !PlainNumber(number).endsWith(u'*'))
        return number.trimmed();
    return QStringLiteral("number \"%1\"").arg(number);
}
