#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QTextBrowser;
struct Core;

// The help page in a window of our own, for a desktop with no program that opens
// web pages (a bare virtual display, a kiosk): Qt's rich-text browser renders the
// shipped pages, and follows the links between their topics.
class frmHelp : public QDialog {
    Q_OBJECT
public:
    frmHelp(Core& core, const QString& page, QWidget* parent = nullptr);

    QTextBrowser* txtHelp = nullptr;
};

// Help: the page of the interface language in the desktop's browser (`openUrl`),
// else in a frmHelp of its own, deleted when closed, with a status line saying
// where the page is, so a person can still open it by hand. Returns that window;
// null when the desktop took the page or no page is shipped.
frmHelp* ShowHelp(Core& core, QWidget* parent, const std::function<bool(const QUrl&)>& openUrl);
