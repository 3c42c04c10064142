#pragma once

#include "base/ResultOr.h"
#include "records/Catalogue.h"
#include "web/WebRecordings.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The list page's search and filters run on the catalogue of calls, over every
// recording it holds, not only the entries of the record lists; a page with no
// search shows the lists as the main window does.

// Rows of one page of search results.
constexpr int kSearchPageRows = 100;

using RecordingSearch = std::function<ResultOr<std::vector<CallRow>>(const CatalogueQuery&)>;

// The list page's query ("q", "line", "kind", "from"), bounded: a text of at
// most 100 characters, a line 0..3, a kind A, M or O.
WebFilter ParseWebFilter(const QUrlQuery& query);

// True when the filter narrows the list (text, line, kind or a later page).
bool IsSearch(const WebFilter& filter);

// The catalogue's question for a filter. A text "yyyy-mm-dd", "yyyy-mm-dd
// hh:mm" or "yyyy-mm-dd hh:mm:ss" asks for the day, minute or second it names
// in local time; any other text is looked for in the number and the names.
CatalogueQuery SearchQuery(const WebFilter& filter);

struct WebSearchPage {
    std::vector<WebRow> rows;
    int nextOffset = -1; // the next page's `WebFilter::offset`; -1 on the last page
};

// One page of the catalogue's recordings that `filter` matches, newest first
// (a text also finds the calls of the numbers the phone book names so now):
// rows whose file was written and not deleted, under a plain recording name,
// and still in the recording folder. A row is unheard when the unheard list
// holds it. Fails when the catalogue cannot answer.
ResultOr<WebSearchPage> SearchRecordings(const WebRowSources& sources,
                                         const RecordingSearch& search, const WebFilter& filter);

// The ids of recordings the search has shown, so that their pages open though
// the lists do not hold them. Holds at most kMaxIds; when full it starts again
// (a page shown before then is searched for again).
class FoundRecordings {
public:
    static constexpr std::size_t kMaxIds = 10000;
    void remember(const std::vector<WebRow>& rows);
    // The file name of the recording with `id`; none for an id no search showed.
    std::optional<QString> find(const QByteArray& id) const;
    // Its page no longer opens until a search shows it again (the pages' Delete).
    void forget(const QByteArray& id);

private:
    std::map<QByteArray, QString> m_names;
};
