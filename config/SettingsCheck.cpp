#include "config/SettingsCheck.h"

#include "base/NumericText.h"
#include "base/SettingsStore.h"

namespace {

constexpr std::int32_t kDefaultRecordSeconds = 195;

struct NumberRange {
    const char* key;
    double low;
    double high;
    bool isTime = false; // read through MaxRecordSeconds
};

// Time is the message length plus 15 s; the flags are 0 or 1.
constexpr NumberRange kConfigNumbers[] = {
    {"Rings", 0, 99},         {"Time", 16, 2147483647, true},
    {"Language", 0, 2},       {"Line", 0, 1},
    {"Line0", 0, 1},          {"Line1", 0, 1},
    {"Line2", 0, 1},          {"Line3", 0, 1},
    {"PopCallID", 0, 1},      {"MinOnStart", 0, 1},
    {"PopCallIDTime", 0, 60},
};

// Enough of a value to recognise it in the file; a damaged one may be long.
QString Quoted(const QString& key, const QString& value)
{
    constexpr int kShown = 24;
    return key + u'=' +
           (value.size() > kShown ? value.left(kShown) + QStringLiteral("...") : value);
}

} // namespace

QStringList CheckSettingsNumbers(const SettingsStore& settings)
{
    QStringList problems;
    for (const NumberRange& n : kConfigNumbers) {
        const QString key = QString::fromLatin1(n.key);
        const QString value = settings.ReadSetting(QStringLiteral("Config"), key).trimmed();
        if (value.isEmpty())
            continue;
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        const QString readAs =
            NumberText(n.isTime ? MaxRecordSeconds(value) : ToWhole32(NumericValue(value)));
        if (!isNumber)
            problems << QStringLiteral("%1 is not a number; it reads as %2")
                            .arg(Quoted(key, value), readAs);
        else if (number < n.low || number > n.high)
            problems << QStringLiteral("%1 is out of range (%2 to %3); it reads as %4")
                            .arg(Quoted(key, value), NumberText(n.low), NumberText(n.high), readAs);
    }
    return problems;
}

std::int32_t MaxRecordSeconds(const QString& stored)
{
    const std::int32_t seconds = ToWhole32(NumericValue(stored));
    return seconds > 15 ? seconds : kDefaultRecordSeconds;
}
