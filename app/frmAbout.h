#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;
struct Core;

// The about box: the program's title, its version, the legal notice and the web
// site and support lines, which open in the desktop's browser and mail program.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(Core& core, QWidget* parent = nullptr);

    static QUrl webSite();
    static QUrl supportMail(); // a new e-mail with the subject Help

    // Opens an address on the desktop; replaceable so a test sees what is asked.
    // A link the desktop cannot open is named in a status line, where it can be
    // copied from.
    std::function<bool(const QUrl&)> openUrl;

    void Label3_Click();
    void Label2_Click();

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openLink(const QUrl& url);

    Core& m_core;
};
