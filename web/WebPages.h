#pragma once

#include "base/PhoneRegistration.h"
#include "web/WebRecordings.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The pages, as HTML: small, for a phone's screen first, with no script but the
// page's own (page.js) and no style but style.css, so the content security
// policy can forbid everything else. Every text from the program's data (names,
// numbers, journal lines) is escaped.
struct WebPageTexts {
    std::function<QString(int id)> load; // the text of an English id, in the language
    QString language;                    // "en", "zh-Hans", "zh-Hant"
};

QByteArray LoginPage(const WebPageTexts& t, const QString& error);
// `nextOffset` >= 0: a link to the search's next page, from that offset.
QByteArray ListPage(const WebPageTexts& t, const std::vector<WebRow>& rows, const WebFilter& filter,
                    const QByteArray& csrf, int nextOffset = -1);
QByteArray PlayPage(const WebPageTexts& t, const WebRow& row, const QByteArray& csrf);
QByteArray DaysPage(const WebPageTexts& t, const std::vector<QDate>& days, const QByteArray& csrf);
QByteArray JournalPage(const WebPageTexts& t, const QDate& day, const QStringList& lines,
                       const QByteArray& csrf);
// The house's phones, one row per binding; a binding expired by `nowUtc` shows
// as not registered.
QByteArray PhonesPage(const WebPageTexts& t, const std::vector<PhoneRegistration>& rows,
                      const QDateTime& nowUtc, const QByteArray& csrf);
QByteArray NotFoundPage(const WebPageTexts& t);

// The one style sheet and the one script.
QByteArray PageStyle();
QByteArray PageScript();
// The program's icon as a PNG, built into the program.
QByteArray ProgramIcon();
