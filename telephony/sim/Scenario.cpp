/*
 * Turns the text of a scenario into the devices, planned failures, timed events and record folder
 * of a Scenario. LoadScenario reads the file and hands its text to ParseScenario, which cuts each
 * line into fields with Split and lets the first word choose the parser. The parsers read their
 * fields through FieldReader and throw a Fault at the first mistake; ParseScenario catches it and
 * adds the number of the line it was working on. Checks that need the whole file, such as whether
 * an event's line has a device, wait until the last line is read, so items may come in any order.
 */
#include "telephony/sim/Scenario.h"

#include "audio/AudioFileDecoder.h"
#include "audio/DtmfTone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <map>

namespace {

// The largest value an int holds, 2147483647. `after` values are narrowed to int once checked
// against it, so a larger limit would let them wrap.
constexpr std::int64_t kMaxMs = 0x7FFFFFFF;

// The names `fail op=` accepts, compared exactly and with case. A name left out here is refused
// when the scenario is read.
const QStringList& Operations()
{
    static const QStringList names = {"lineInitialize",
                                      "lineNegotiateAPIVersion",
                                      "lineGetDevCaps",
                                      "lineOpen",
                                      "lineSetStatusMessages",
                                      "lineGetCallInfo",
                                      "lineGetID",
                                      "lineAnswer",
                                      "lineDrop",
                                      "lineMakeCall",
                                      "lineMonitorDigits",
                                      "lineGenerateDigits",
                                      "lineDeallocateCall",
                                      "lineClose",
                                      "lineShutdown",
                                      "waveInOpen",
                                      "waveInPrepareHeader",
                                      "waveInAddBuffer",
                                      "waveInStart",
                                      "waveInReset",
                                      "waveInUnprepareHeader",
                                      "waveInClose",
                                      "waveOutOpen",
                                      "waveOutPrepareHeader",
                                      "waveOutWrite",
                                      "waveOutReset",
                                      "waveOutUnprepareHeader",
                                      "waveOutClose"};
    return names;
}

// Carries only the message: the helpers that throw it do not know the line number, which
// ParseScenario supplies when it catches.
struct Fault {
    QString message;
};

// One line cut into fields. Positional words come first; `key=value` fields
// may follow in any order.
struct Fields {
    // A word may be empty, since a bare pair of quotes makes a field of no characters.
    QStringList words;
    QHash<QString, QString> named;
    QStringList order; // named keys as written, for "unknown field" messages
};

// Quotes only switch blank-splitting off and on and are dropped from the result: name="Front desk"
// becomes the key `name` with the value `Front desk`. A line of blanks or a comment gives empty
// Fields.
Fields Split(const QString& line)
{
    Fields f;
    int i = 0;
    const int n = static_cast<int>(line.size());
    while (i < n) {
        // The carriage return counts as a blank because the text is split at line feeds only, so
        // files with CRLF endings parse the same.
        while (i < n && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'\r'))
            ++i;
        if (i >= n || line[i] == u'#')
            break;
        QString token;
        bool quoted = false;
        bool hadQuote = false;
        // Only an "=" written before any quote names a field.
        qsizetype eq = -1;
        while (i < n && (quoted || (line[i] != u' ' && line[i] != u'\t' && line[i] != u'\r'))) {
            if (line[i] == u'"') {
                quoted = !quoted;
                hadQuote = true;
            } else {
                // The token's length before the "=" is added is the position of that "=" in the
                // text without quotes. So "a=b" in quotes stays a word, while name="a=b" splits at
                // 4 and keeps the second "=" in the value.
                if (line[i] == u'=' && eq < 0 && !hadQuote)
                    eq = token.size();
                token += line[i];
            }
            ++i;
        }
        // Quotes cannot run on to the next line, as each line is split by itself.
        if (quoted)
            throw Fault{QStringLiteral("a double quote is not closed")};
        // A token that begins with "=" has no key and counts as a word. `name=` is a field that is
        // present with an empty value, which is not the same as a missing one.
        if (eq > 0) {
            const QString key = token.left(eq);
            if (f.named.contains(key))
                throw Fault{QStringLiteral("field %1 is given twice").arg(key)};
            f.named.insert(key, token.mid(eq + 1));
            f.order.push_back(key);
        } else {
            // Keeps the positions of the words certain: the parsers pick them by index, and a word
            // after a named field is most likely a value whose blanks were not quoted.
            if (!f.named.isEmpty())
                throw Fault{QStringLiteral("\"%1\" follows the named fields").arg(token)};
            f.words.push_back(token);
        }
    }
    return f;
}

// Callers cast the result to narrower types without another check, so `min` and `max` must lie
// within the type they cast to. Text that is no number, or too large even for 64 bits, fails like
// one out of range.
std::int64_t Whole(const QString& what, const QString& text, std::int64_t min, std::int64_t max)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    // toLongLong would take "+5" as 5, so the plus sign is refused separately.
    if (!ok || text.startsWith(u'+') || v < min || v > max)
        throw Fault{QStringLiteral("bad value for %1: \"%2\" (a whole number from %3 to %4)")
                        .arg(what, text)
                        .arg(min)
                        .arg(max)};
    return v;
}

// Refuses unknown fields as soon as it is built, before any value is read; items without fields
// build a temporary one with an empty set just for that check. It keeps a reference, so the Fields
// must outlive it.
class FieldReader {
public:
    FieldReader(const Fields& f, const QString& item, QSet<QString> allowed) : m_f(f)
    {
        // Goes by the written order, as a QHash has none to rely on; the message then names the
        // first unknown field on the line.
        for (const QString& key : f.order)
            if (!allowed.contains(key))
                throw Fault{QStringLiteral("unknown field \"%1\" for %2").arg(key, item)};
    }
    bool has(const QString& key) const { return m_f.named.contains(key); }
    QString text(const QString& key) const
    {
        // Makes each field read through text() or whole() a required one. Optional fields are
        // asked for with has() first.
        if (!has(key))
            throw Fault{QStringLiteral("missing field %1=").arg(key)};
        return m_f.named.value(key);
    }
    std::int64_t whole(const QString& key, std::int64_t min, std::int64_t max) const
    {
        return Whole(key, text(key), min, max);
    }

private:
    const Fields& m_f;
};

// `count` includes the item's own word, so words[count] is the first one too many. Too few words
// are not noticed here; callers check for that before they index.
void ExpectWords(const Fields& f, int count, const QString& item)
{
    if (f.words.size() > count)
        throw Fault{QStringLiteral("unexpected \"%1\" after %2").arg(f.words[count], item)};
}

// Adds one device to the map or sets `none`. The two together are a fault, but ParseScenario finds
// it after the last line, since either may come first.
void ParseDevice(const Fields& f, std::map<int, SimDeviceConfig>& devices, bool& none)
{
    if (f.words.size() < 2)
        throw Fault{QStringLiteral("device needs an index")};
    ExpectWords(f, 2, QStringLiteral("device"));
    if (f.words[1] == QLatin1String("none")) {
        FieldReader(f, QStringLiteral("device none"), {});
        none = true;
        return;
    }
    const int index = static_cast<int>(
        Whole(QStringLiteral("device index"), f.words[1], 0, SimLines::kMaxDevices - 1));
    FieldReader r(f, QStringLiteral("device"),
                  {QStringLiteral("name"), QStringLiteral("modes"), QStringLiteral("version")});
    if (devices.count(index))
        throw Fault{QStringLiteral("device %1 is declared twice").arg(index)};
    SimDeviceConfig d;
    d.name = r.text(QStringLiteral("name"));
    d.mediaModes = static_cast<std::uint32_t>(r.whole(QStringLiteral("modes"), 0, 0xFFFFFFFF));
    // Without `version` the device keeps the default of SimDeviceConfig.
    if (r.has(QStringLiteral("version")))
        d.apiVersion =
            static_cast<std::uint32_t>(r.whole(QStringLiteral("version"), 0, 0xFFFFFFFF));
    devices[index] = d;
}

// `device` and `times` stay at -1 when not given. The accepted ranges start at 0 and 1, so a
// written value cannot be mistaken for an absent one.
ScenarioFailure ParseFailure(const Fields& f)
{
    ExpectWords(f, 1, QStringLiteral("fail"));
    FieldReader r(f, QStringLiteral("fail"),
                  {QStringLiteral("op"), QStringLiteral("result"), QStringLiteral("device"),
                   QStringLiteral("times")});
    ScenarioFailure failure;
    failure.operation = r.text(QStringLiteral("op"));
    if (!Operations().contains(failure.operation))
        throw Fault{QStringLiteral("unknown operation \"%1\"").arg(failure.operation)};
    // Only negative results pass: 0 or a positive number would not be a failure.
    failure.result = static_cast<std::int32_t>(r.whole(QStringLiteral("result"), INT32_MIN, -1));
    if (r.has(QStringLiteral("device")))
        failure.device =
            static_cast<int>(r.whole(QStringLiteral("device"), 0, SimLines::kMaxDevices - 1));
    if (r.has(QStringLiteral("times")))
        failure.times = static_cast<int>(r.whole(QStringLiteral("times"), 1, 1000000));
    return failure;
}

// A long script names the same few sound files again and again; each is
// decoded once and its samples shared, so a script of a thousand calls holds
// one copy of each file rather than a thousand.
using DecodedFiles = std::map<QString, std::shared_ptr<const std::vector<std::int16_t>>>;

// Needs at least one word, the time. It checks the line index only against the device limit;
// whether that device exists is not known until all lines are read.
ScenarioEvent ParseEvent(const Fields& f, const QString& baseFolder, DecodedFiles& decoded)
{
    using Kind = ScenarioEvent::Kind;
    ScenarioEvent e;
    // The caller looks at the first character only, so a word such as `12abc` gets this far and is
    // refused here.
    e.atMs = Whole(QStringLiteral("at_ms"), f.words[0], 0, kMaxMs);
    if (f.words.size() < 2)
        throw Fault{QStringLiteral("a line index or quit must follow the time")};
    // `quit` stands where other events have their line index, so it must be recognised before that
    // word is read as a number. e.line stays -1.
    if (f.words[1] == QLatin1String("quit")) {
        ExpectWords(f, 2, QStringLiteral("quit"));
        FieldReader(f, QStringLiteral("quit"), {});
        e.kind = Kind::Quit;
        return e;
    }
    e.line =
        static_cast<int>(Whole(QStringLiteral("line"), f.words[1], 0, SimLines::kMaxDevices - 1));
    if (f.words.size() < 3)
        throw Fault{QStringLiteral("an event must follow the line index")};
    const QString name = f.words[2];
    ExpectWords(f, 3, name);
    if (name == QLatin1String("ring")) {
        FieldReader r(f, name, {QStringLiteral("count"), QStringLiteral("interval")});
        e.kind = Kind::Ring;
        e.count = static_cast<int>(r.whole(QStringLiteral("count"), 1, 1000));
        e.intervalMs = static_cast<int>(r.whole(QStringLiteral("interval"), 1, 600000));
    } else if (name == QLatin1String("callerid")) {
        FieldReader r(f, name,
                      {QStringLiteral("number"), QStringLiteral("name"), QStringLiteral("flags")});
        e.kind = Kind::CallerId;
        e.number = r.text(QStringLiteral("number"));
        if (r.has(QStringLiteral("name")))
            e.name = r.text(QStringLiteral("name"));
        // The optional stays unset without the field, so `flags=0` and no flags at all remain
        // different.
        if (r.has(QStringLiteral("flags")))
            e.flags = static_cast<std::uint32_t>(r.whole(QStringLiteral("flags"), 0, 0xFFFFFFFF));
    } else if (name == QLatin1String("pickup") || name == QLatin1String("hangup")) {
        FieldReader(f, name, {});
        e.kind = name == QLatin1String("pickup") ? Kind::Pickup : Kind::Hangup;
    } else if (name == QLatin1String("noanswer")) {
        // A written `after` must be at least 1, because 0 is what stands for its absence.
        FieldReader r(f, name, {QStringLiteral("after")});
        e.kind = Kind::NoAnswer;
        // Without `after` the far end rings on until someone hangs up.
        e.afterMs = r.has(QStringLiteral("after"))
                        ? static_cast<int>(r.whole(QStringLiteral("after"), 1, kMaxMs))
                        : 0;
    } else if (name == QLatin1String("audio")) {
        FieldReader r(f, name, {QStringLiteral("file")});
        e.kind = Kind::Audio;
        const QString file = r.text(QStringLiteral("file"));
        if (file.isEmpty())
            throw Fault{QStringLiteral("audio needs a file")};
        // The cleaned absolute path is also the key of the cache, so `a/../hello.wav` and
        // `hello.wav` share one decoded copy.
        e.path = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(file));
        // The lookup creates an empty pointer for a new path, and that marks a file still to be
        // decoded.
        auto& samples = decoded[e.path];
        if (!samples) {
            ResultOr<std::vector<std::int16_t>> fresh = DecodeToPcm8kMono(e.path);
            if (!fresh) {
                // Removes the empty entry made by the lookup. `samples` refers into it and must
                // not be used after this.
                decoded.erase(e.path);
                throw Fault{QStringLiteral("cannot read audio file: %1").arg(fresh.error())};
            }
            samples = std::make_shared<std::vector<std::int16_t>>(std::move(fresh).value());
        }
        e.audio = samples;
    } else if (name == QLatin1String("keys")) {
        FieldReader r(f, name, {QStringLiteral("digits"), QStringLiteral("gap")});
        e.kind = Kind::Keys;
        // Lower-case a-d are accepted and stored as capitals; the message below shows the digits
        // as they were written.
        e.digits = r.text(QStringLiteral("digits")).toUpper();
        // all_of is true for an empty range, so no digits at all needs its own test.
        if (e.digits.isEmpty() || !std::all_of(e.digits.begin(), e.digits.end(), IsDtmfKey))
            throw Fault{QStringLiteral("bad value for digits: \"%1\" (keys 0-9 * # A-D)")
                            .arg(r.text(QStringLiteral("digits")))};
        if (r.has(QStringLiteral("gap")))
            e.gapMs = static_cast<int>(r.whole(QStringLiteral("gap"), 0, 600000));
    } else if (name == QLatin1String("answer")) {
        FieldReader r(f, name, {QStringLiteral("after")});
        e.kind = Kind::Answer;
        e.afterMs = static_cast<int>(r.whole(QStringLiteral("after"), 0, kMaxMs));
    } else if (name == QLatin1String("dial")) {
        FieldReader r(f, name, {QStringLiteral("number")});
        e.kind = Kind::Dial;
        // Taken as typed: the dial-out window decides what it dials or refuses.
        e.number = r.text(QStringLiteral("number"));
    } else if (name == QLatin1String("drop")) {
        FieldReader(f, name, {});
        e.kind = Kind::Drop;
    } else if (name == QLatin1String("busy")) {
        FieldReader r(f, name, {QStringLiteral("after")});
        e.kind = Kind::Busy;
        e.afterMs = r.has(QStringLiteral("after"))
                        ? static_cast<int>(r.whole(QStringLiteral("after"), 0, kMaxMs))
                        : 1000;
    } else {
        throw Fault{QStringLiteral("unknown event \"%1\"").arg(name)};
    }
    return e;
}

} // namespace

// Fills a local Scenario and moves it out only at the end, so after a fault the caller's
// `scenario` is unchanged. `error` is written only on failure.
bool ParseScenario(const QString& text, const QString& baseFolder, Scenario& scenario,
                   ScenarioError& error)
{
    Scenario result;
    std::map<int, SimDeviceConfig> devices;
    std::map<int, int> deviceLine; // device index -> line number, for messages
    bool none = false;
    int noneLine = 0;
    DecodedFiles decoded;
    // Empty lines are kept in the list, so that the count below matches the line numbers an editor
    // shows.
    const QStringList lines = text.split(u'\n');
    int lineNumber = 0;
    try {
        for (const QString& line : lines) {
            // Counted before anything is parsed, so a Fault from any helper is reported with the
            // right line.
            ++lineNumber;
            const Fields f = Split(line);
            if (f.words.isEmpty()) {
                if (!f.named.isEmpty())
                    throw Fault{QStringLiteral("a line cannot start with a named field")};
                continue;
            }
            const QString& first = f.words[0];
            if (first == QLatin1String("device")) {
                const std::size_t before = devices.size();
                ParseDevice(f, devices, none);
                if (devices.size() > before)
                    deviceLine[devices.rbegin()->first] = lineNumber;
                if (none && noneLine == 0)
                    noneLine = lineNumber;
            } else if (first == QLatin1String("fail")) {
                result.failures.push_back(ParseFailure(f));
            } else if (first == QLatin1String("heard")) {
                ExpectWords(f, 1, first);
                FieldReader r(f, first, {QStringLiteral("folder")});
                const QString folder = r.text(QStringLiteral("folder"));
                if (folder.isEmpty())
                    throw Fault{QStringLiteral("heard needs a folder")};
                // A non-empty folder doubles as the sign that `heard` was already given.
                if (!result.heardFolder.isEmpty())
                    throw Fault{QStringLiteral("heard is given twice")};
                result.heardFolder = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(folder));
            } else if (!first.isEmpty() && first[0].isDigit()) {
                // The test for an empty word comes before the look at its first character, which
                // an empty word does not have. A negative time does not start with a digit and
                // ends up as an unknown event.
                ScenarioEvent e = ParseEvent(f, baseFolder, decoded);
                e.lineNumber = lineNumber;
                // Kept in file order; ScenarioRunner sorts by time and relies on this order for
                // events of the same moment.
                result.events.push_back(std::move(e));
            } else {
                throw Fault{QStringLiteral("unknown event \"%1\"").arg(first)};
            }
        }
        // No single line is being parsed any more, so the fault below is reported at the first
        // `device none`.
        lineNumber = noneLine;
        if (none && !devices.empty())
            throw Fault{QStringLiteral("device none together with declared devices")};
        if (none) {
            result.devices.clear();
        } else if (devices.empty()) {
            result.devices = SimLines::DefaultDevices();
        } else {
            // An index is a position in the vector, so the highest one sets the size: devices 0
            // and 3 give four entries, with 1 and 2 left at their defaults.
            result.devices.resize(static_cast<std::size_t>(devices.rbegin()->first + 1));
            for (auto& [index, d] : devices)
                result.devices[static_cast<std::size_t>(index)] = d;
        }
        for (const ScenarioEvent& e : result.events) {
            lineNumber = e.lineNumber;
            // The size is cast to int because e.line may be -1 for `quit`; compared as unsigned,
            // -1 would be huge and every quit would fail. After `device none` the size is 0 and
            // any line event is refused.
            if (e.line >= static_cast<int>(result.devices.size()))
                throw Fault{QStringLiteral("line %1 has no device").arg(e.line)};
        }
    } catch (const Fault& fault) {
        error.lineNumber = lineNumber;
        error.message = fault.message;
        return false;
    }
    scenario = std::move(result);
    return true;
}

ResultOr<Scenario> LoadScenario(const QString& path)
{
    QFile file(path);
    // Reads errorString() when called, so the one lambda serves both a failed open and a failed
    // read.
    const auto unreadable = [&] {
        return Result::failure(
            QStringLiteral("%1: cannot read the scenario: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    const QByteArray bytes = file.readAll();
    // readAll() gives back whatever it got, so a read that broke off looks like a short file
    // unless the error state is checked.
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    Scenario scenario;
    ScenarioError fault;
    // Passes the scenario's own folder as the base, so relative paths do not depend on the working
    // directory.
    if (!ParseScenario(QString::fromUtf8(bytes), QFileInfo(path).absolutePath(), scenario, fault))
        return Result::failure(
            QStringLiteral("%1:%2: %3").arg(path).arg(fault.lineNumber).arg(fault.message));
    return scenario;
}
