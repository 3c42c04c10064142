// The catalogue of calls on a real disk: what one call's row costs to write (one
// transaction each, as the program writes them), and how fast a search answers
// over 100 000 rows (the web list's search: text, kind, line, dates, a page of
// 100, newest first), in the catalogue and as the web list's whole search.
#include "audio/RecordingWriter.h"
#include "base/SettingsStore.h"
#include "dialer/PhoneBook.h"
#include "records/Catalogue.h"
#include "records/RecordLists.h"
#include "web/WebSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

const QDateTime kFirst(QDate(2025, 1, 1), QTime(8, 0));

CallRow RandomCall(std::mt19937& random, int i)
{
    static const char* const kNames[] = {"Tom", "Ann", "Garden Centre", "Plumber", "", "", ""};
    std::uniform_int_distribution<int> number(1000000, 9999999);
    std::uniform_int_distribution<int> pick(0, 6);
    CallRow r;
    r.line = i % 4;
    r.lineKind = QStringLiteral("sip");
    r.lineName = QStringLiteral("sip:alice@example.org");
    r.direction = i % 5 == 0 ? QStringLiteral("out") : QStringLiteral("in");
    r.kind = i % 5 == 0 ? QStringLiteral("O") : i % 2 ? QStringLiteral("A") : QStringLiteral("M");
    // About 270 calls a day: 100 000 rows span a year.
    r.started = kFirst.addSecs(qint64(i) * 317);
    r.ended = r.started.addSecs(90);
    r.number = QString::number(number(random));
    r.callerName = QString::fromLatin1(kNames[pick(random)]);
    r.file = r.kind + r.started.toString(QStringLiteral("yyyy-MM-dd~HH-mm-ss")) + u'~' + r.number +
             QStringLiteral(".wav");
    r.folder = QStringLiteral("/home/user/.local/share/Parlowin/waveFiles/");
    r.recording = QStringLiteral("written");
    r.seconds = 90;
    r.ending = QStringLiteral("ended");
    return r;
}

// Beside the build, not in a memory file system: the cost is the disk's.
QString BenchFolder()
{
    return QDir::currentPath();
}

void BM_CatalogueInsert(benchmark::State& state)
{
    QTemporaryDir dir(BenchFolder() + QStringLiteral("/catalogue-bench-XXXXXX"));
    Catalogue c;
    if (!c.open(dir.filePath(QStringLiteral("Parlowin.sqlite")))) {
        state.SkipWithError("no catalogue");
        return;
    }
    std::mt19937 random(7);
    int i = 0;
    for (auto _ : state) {
        CallRow row = RandomCall(random, i++);
        const ResultOr<qint64> id = c.addCall(row);
        if (!id) {
            state.SkipWithError("insert failed");
            return;
        }
        benchmark::DoNotOptimize(id.value());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogueInsert)->Unit(benchmark::kMicrosecond);

// A whole call as the program writes it: offered, caller known, recording
// started, call ended, file written: one insert and four updates.
void BM_CatalogueCallOfFiveWrites(benchmark::State& state)
{
    QTemporaryDir dir(BenchFolder() + QStringLiteral("/catalogue-bench-XXXXXX"));
    Catalogue c;
    if (!c.open(dir.filePath(QStringLiteral("Parlowin.sqlite")))) {
        state.SkipWithError("no catalogue");
        return;
    }
    std::mt19937 random(8);
    int i = 0;
    for (auto _ : state) {
        CallRow row = RandomCall(random, i++);
        row.id = c.addCall(row).value();
        for (int update = 0; update < 4; ++update)
            if (!c.updateCall(row)) {
                state.SkipWithError("update failed");
                return;
            }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogueCallOfFiveWrites)->Unit(benchmark::kMicrosecond);

struct FullCatalogue {
    FullCatalogue()
    {
        if (!catalogue.open(dir.filePath(QStringLiteral("Parlowin.sqlite"))) || !catalogue.begin())
            return;
        std::mt19937 random(9);
        for (int i = 0; i < kRows; ++i) {
            CallRow row = RandomCall(random, i);
            if (i == kRows / 3)
                row.number = QStringLiteral("5550188"); // the one call searched for
            if (!catalogue.addCall(row))
                return;
        }
        ready = bool(catalogue.commit());
    }
    static constexpr int kRows = 100000;
    QTemporaryDir dir{BenchFolder() + QStringLiteral("/catalogue-bench-XXXXXX")};
    Catalogue catalogue;
    bool ready = false;
};

FullCatalogue& Full()
{
    static FullCatalogue full;
    return full;
}

void BM_CatalogueSearch(benchmark::State& state)
{
    FullCatalogue& full = Full();
    if (!full.ready) {
        state.SkipWithError("could not fill the catalogue");
        return;
    }
    CatalogueQuery q;
    switch (state.range(0)) {
    case 0: // the newest page, nothing narrowed
        break;
    case 1: // a number that one call has: every row is looked at
        q.text = QStringLiteral("5550188");
        break;
    case 2: // a name many calls have
        q.text = QStringLiteral("Ann");
        break;
    case 3: // kind, line and a month
        q.kind = QStringLiteral("A");
        q.line = 1;
        q.from = kFirst.addMonths(6);
        q.to = kFirst.addMonths(7);
        break;
    case 4: // a text no call has, in a week
        q.text = QStringLiteral("nobody");
        q.from = kFirst.addDays(100);
        q.to = kFirst.addDays(107);
        break;
    case 5: // the last page of a common name
        q.text = QStringLiteral("Tom");
        q.offset = 14000;
        break;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        const ResultOr<std::vector<CallRow>> rows = full.catalogue.search(q);
        if (!rows) {
            state.SkipWithError("search failed");
            return;
        }
        found = rows.value().size();
    }
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_CatalogueSearch)->ArgName("query")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The web list's whole search over the same rows: the catalogue's page, each
// row's file looked for in the recording folder and its header read, the
// phone book's names: what a phone waits for beyond the network.
void BM_WebSearch(benchmark::State& state)
{
    FullCatalogue& full = Full();
    if (!full.ready) {
        state.SkipWithError("could not fill the catalogue");
        return;
    }
    static QTemporaryDir home(BenchFolder() + QStringLiteral("/web-search-bench-XXXXXX"));
    static SettingsStore settings(home.filePath(QStringLiteral("Parlowin.ini")),
                                  home.filePath(QStringLiteral("settings.txt")));
    static RecordLists lists(settings);
    static PhoneBook book(home.filePath(QStringLiteral("PhoneBook.txt")));
    const QString folder = home.filePath(QStringLiteral("waveFiles")) + u'/';
    static bool written = false;
    if (!written) {
        // The files of the rows the searches show: the newest pages and the
        // one call of 5550188.
        QDir().mkpath(folder);
        CatalogueQuery shown;
        shown.limit = 300;
        std::vector<CallRow> rows = full.catalogue.search(shown).value();
        shown.text = QStringLiteral("5550188");
        const std::vector<CallRow> searched = full.catalogue.search(shown).value();
        rows.insert(rows.end(), searched.begin(), searched.end());
        for (const CallRow& row : rows) {
            QFile file(folder + row.file);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(MakeRecordingHeader(1067 * 90) + QByteArray(1067 * 90, '\0')) < 0) {
                state.SkipWithError("could not write the recordings");
                return;
            }
        }
        QFile phoneBook(home.filePath(QStringLiteral("PhoneBook.txt")));
        if (!phoneBook.open(QIODevice::WriteOnly) ||
            phoneBook.write(
                PhoneBookEntry::make(QStringLiteral("Tom Jones"), QStringLiteral("5550188"))
                    .toRecord()) < 0) {
            state.SkipWithError("could not write the phone book");
            return;
        }
        phoneBook.close();
        book.LoadPhoneBook();
        written = true;
    }
    const WebRowSources sources{lists, book, folder, {}, {}};
    const RecordingSearch search = [&full](const CatalogueQuery& q) {
        return full.catalogue.search(q);
    };
    WebFilter filter;
    switch (state.range(0)) {
    case 0: // the newest page of messages
        filter.kind = u'A';
        break;
    case 1: // a number that one call has
        filter.text = QStringLiteral("5550188");
        break;
    case 2: // a name the phone book gives that number, and many calls send
        filter.text = QStringLiteral("Tom");
        break;
    case 3: // the day of the newest call
        filter.text = kFirst.addSecs(qint64(FullCatalogue::kRows - 1) * 317)
                          .toString(QStringLiteral("yyyy-MM-dd"));
        break;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        const ResultOr<WebSearchPage> page = SearchRecordings(sources, search, filter);
        if (!page) {
            state.SkipWithError("search failed");
            return;
        }
        found = page.value().rows.size();
    }
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_WebSearch)->ArgName("query")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
