#include "web/WebSearch.h"

#include "audio/RecordingName.h"
#include "dialer/PhoneBook.h"
#include "records/RecordLists.h"
#include "web/RecordingIds.h"

#include <QFileInfo>
#include <QUrlQuery>
#include <algorithm>
#include <iterator>

namespace {

// Far beyond any catalogue's pages; bounds what a request asks of it.
constexpr int kMaxSearchOffset = 10000000;
// A name's search also asks for the numbers the phone book gives that name, at
// most this many; it reads every page before the one shown, so its pages end
// at kMaxMergedOffset.
constexpr int kMaxBookNumbers = 20;
constexpr int kMaxMergedOffset = 10000;

struct Span {
    QDateTime from;
    QDateTime to;
};

// The time a date text names, as the pages write it.
std::optional<Span> spanOf(const QString& text)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return Span{QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
    const QDateTime minute = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (minute.isValid())
        return Span{minute, minute.addSecs(60)};
    const QDateTime second = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (second.isValid())
        return Span{second, second.addSecs(1)};
    return std::nullopt;
}

bool written(const CallRow& row)
{
    return row.recording == QLatin1String("written") || row.recording == QLatin1String("found") ||
           row.recording == QLatin1String("recovered");
}

// Numbers whose phone book name holds `text`: the catalogue keeps the book's
// name of a call's time only, and none for a recording found in the folder.
QStringList bookNumbers(const PhoneBook& book, const QString& text)
{
    QStringList numbers;
    for (const PhoneBookEntry& e : book.phoneBook()) {
        const QString number = e.teleText();
        if (e.present() && !number.isEmpty() && !numbers.contains(number) &&
            e.nameText().contains(text, Qt::CaseInsensitive))
            numbers << number;
        if (numbers.size() == kMaxBookNumbers)
            break;
    }
    return numbers;
}

bool newer(const CallRow& a, const CallRow& b)
{
    return a.started != b.started ? a.started > b.started : a.id > b.id;
}

// The page's rows: those the text finds in the catalogue, and those of the
// numbers the phone book gives that name, merged in time order.
ResultOr<std::vector<CallRow>> findRows(const PhoneBook& book, const RecordingSearch& search,
                                        const WebFilter& filter)
{
    CatalogueQuery query = SearchQuery(filter);
    const QStringList numbers = query.text.isEmpty() || filter.offset > kMaxMergedOffset
                                    ? QStringList()
                                    : bookNumbers(book, query.text);
    if (numbers.isEmpty())
        return search(query);
    query.limit += query.offset;
    query.offset = 0;
    std::vector<CallRow> rows;
    std::vector<qint64> ids;
    for (int i = -1; i < numbers.size(); ++i) {
        CatalogueQuery one = query;
        if (i >= 0)
            one.text = numbers[i];
        ResultOr<std::vector<CallRow>> found = search(one);
        if (!found)
            return found.result();
        for (CallRow& row : found.value())
            if ((i < 0 || row.number == numbers[i]) &&
                std::find(ids.begin(), ids.end(), row.id) == ids.end()) {
                ids.push_back(row.id);
                rows.push_back(std::move(row));
            }
    }
    std::sort(rows.begin(), rows.end(), newer);
    const auto first = std::min(rows.size(), static_cast<std::size_t>(filter.offset));
    const auto last = std::min(rows.size(), first + static_cast<std::size_t>(kSearchPageRows + 1));
    return std::vector<CallRow>(std::make_move_iterator(rows.begin() + first),
                                std::make_move_iterator(rows.begin() + last));
}

} // namespace

WebFilter ParseWebFilter(const QUrlQuery& query)
{
    WebFilter f;
    f.text = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).left(100);
    bool numeric = false;
    const int line = query.queryItemValue(QStringLiteral("line")).toInt(&numeric);
    if (numeric && line >= 0 && line < 4)
        f.line = line;
    const QString kind = query.queryItemValue(QStringLiteral("kind"));
    if (kind == QLatin1String("A") || kind == QLatin1String("M") || kind == QLatin1String("O"))
        f.kind = kind[0];
    const int from = query.queryItemValue(QStringLiteral("from")).toInt(&numeric);
    if (numeric && from > 0 && from <= kMaxSearchOffset)
        f.offset = from;
    return f;
}

bool IsSearch(const WebFilter& filter)
{
    return !filter.text.trimmed().isEmpty() || filter.line >= 0 || !filter.kind.isNull() ||
           filter.offset > 0;
}

CatalogueQuery SearchQuery(const WebFilter& filter)
{
    CatalogueQuery q;
    const QString text = filter.text.trimmed();
    if (const std::optional<Span> span = spanOf(text)) {
        q.from = span->from;
        q.to = span->to;
    } else {
        q.text = text;
    }
    if (!filter.kind.isNull())
        q.kind = QString(filter.kind);
    q.line = filter.line;
    q.recordingsOnly = true;
    q.offset = filter.offset;
    // One more than a page tells whether another page follows.
    q.limit = kSearchPageRows + 1;
    return q;
}

ResultOr<WebSearchPage> SearchRecordings(const WebRowSources& sources,
                                         const RecordingSearch& search, const WebFilter& filter)
{
    if (!search)
        return Result::failure(QStringLiteral("no catalogue"));
    ResultOr<std::vector<CallRow>> found = findRows(sources.phoneBook, search, filter);
    if (!found)
        return found.result();
    std::vector<CallRow>& rows = found.value();
    WebSearchPage page;
    if (static_cast<int>(rows.size()) > kSearchPageRows) {
        rows.resize(kSearchPageRows);
        page.nextOffset = filter.offset + kSearchPageRows;
    }
    const QStringList& unread = sources.lists.lstUnread();
    const QStringList& recent = sources.lists.lstLastTen();
    QStringList shown;
    for (const CallRow& row : rows) {
        // The catalogue is written by the program but kept in a file anyone may
        // edit: its names are checked as the lists' are.
        if (!written(row) || !IsPlainFileName(row.file) || !ParseRecordingName(row.file).valid ||
            shown.contains(row.file) || !QFileInfo(sources.saveFolder + row.file).isFile())
            continue;
        shown << row.file;
        const bool unheard = unread.contains(row.file);
        WebRow web =
            MakeWebRow(sources, row.file, unheard,
                       RecordingCall{row.callerName, row.line, row.started, row.ended, row.kept});
        web.listed = unheard || recent.contains(row.file);
        page.rows.push_back(std::move(web));
    }
    return page;
}

void FoundRecordings::remember(const std::vector<WebRow>& rows)
{
    if (m_names.size() + rows.size() > kMaxIds)
        m_names.clear();
    for (const WebRow& row : rows)
        m_names[row.id] = row.fileName;
}

std::optional<QString> FoundRecordings::find(const QByteArray& id) const
{
    const auto it = m_names.find(id);
    if (it == m_names.end())
        return std::nullopt;
    return it->second;
}

void FoundRecordings::forget(const QByteArray& id)
{
    m_names.erase(id);
}
