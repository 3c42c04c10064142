// Every window in the three interface languages: no text cut off at the size the
// window opens at, where the widget can tell (a wrapped label shorter than its
// text needs, a button, box or field title narrower than its words, a tab, the
// example an empty field offers, the window's caption in its title bar). With
// PARLOWIN_SCREENSHOTS set to a folder, each window is also saved there as
// <window>-<language>.png, to be looked at.
#include "app/Program.h"
#include "app/frmAbout.h"
#include "app/frmHelp.h"
#include "app/frmLanguage.h"
#include "app/frmMain.h"
#include "app/frmTip.h"
#include "base/ShippedFiles.h"
#include "calls/frmPopCallID.h"
#include "config/frmGreeting.h"
#include "config/frmSetup.h"
#include "config/frmSipAccounts.h"
#include "dialer/frmDialOut.h"
#include "dialer/frmPBAdd.h"
#include "messages/Messages.h"
#include "messages/frmMessages.h"
#include "playback/frmBrows.h"
#include "records/frmBackup.h"
#include "records/frmDialRecords.h"
#include "records/frmViewLog.h"
#include "rules/frmBlockedCallers.h"
#include "rules/frmSetRings.h"
#include "telephony/sim/frmSimLines.h"
#include "tests/support/DefaultLines.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeMediaPlayer.h"
#include "tests/support/TempHome.h"
#include "web/frmWebAccess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Plain(QString text)
{
    return text.remove(u'&');
}

// The texts of `window` that do not fit the space their widget was given.
QStringList ClippedTexts(QWidget& window)
{
    QStringList clipped;
    const auto note = [&clipped](QWidget* w, const QString& text) {
        clipped << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                              : w->objectName()) +
                       QStringLiteral(": ") + text;
    };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText)
            continue;
        // A wrapped label needs the height its text takes at its width; one line
        // needs the width of its words.
        const bool fits =
            label->wordWrap()
                ? label->height() >= label->heightForWidth(label->width())
                : label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(
                                                       Plain(label->text()).split(u'\n').first());
        if (!fits)
            note(label, label->text());
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty())
            continue;
        // A check box or radio button needs its indicator beside its words; a
        // push button at least its words.
        const bool indicator =
            qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const int need = indicator ? button->sizeHint().width()
                                   : button->fontMetrics().horizontalAdvance(Plain(button->text()));
        if (button->width() < need)
            note(button, button->text());
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (box->isVisibleTo(&window) &&
            box->width() < box->fontMetrics().horizontalAdvance(box->title()))
            note(box, box->title());
    }
    // A tab shows its whole caption, none hidden behind the scroll arrows.
    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        if (!bar->isVisibleTo(&window))
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            if (tab.right() > bar->width() ||
                tab.width() < bar->fontMetrics().horizontalAdvance(Plain(bar->tabText(i))))
                note(bar, bar->tabText(i));
        }
    }
    // An empty field shows the example it offers whole.
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(&window) || !field->text().isEmpty() ||
            field->placeholderText().isEmpty())
            continue;
        // Inside its frame a field keeps two pixels each side of the text.
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        if (field->width() - 2 * frame - 2 * 2 <
            field->fontMetrics().horizontalAdvance(field->placeholderText()))
            note(field, field->placeholderText());
    }
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        if (box->isVisibleTo(&window) && box->width() < box->sizeHint().width())
            note(box, box->currentText());
    }
    // The title bar holds the window's icon and three buttons, each about two
    // lines of text wide, beside its caption; a window narrower than that shows
    // its caption cut off. The caption's font is the desktop's, commonly a bold
    // one of the interface's size.
    if (!window.windowTitle().isEmpty()) {
        QFont bold = window.font();
        bold.setBold(true);
        const int need = QFontMetrics(bold).horizontalAdvance(window.windowTitle()) +
                         4 * 2 * QFontMetrics(bold).height();
        if (window.width() < need)
            note(&window, window.windowTitle());
    }
    return clipped;
}

// The assembled program on a fake clock and simulated lines, with a recording in
// each list and a phone book entry, so the windows open as a user finds them.
struct Windows {
    explicit Windows(int languageBase)
        : program(clock, home.data(), home.settingsFile(), DefaultLines(clock), {},
                  std::make_unique<FakeMediaPlayer>(clock))
    {
        program.core.texts.setLanguageBase(languageBase);
        program.core.lineTable.saveFolder = home.data() + "/waveFiles/";
        QDir().mkpath(program.core.lineTable.saveFolder);
        program.core.lineTable.calibrationDone = true;
        // Closing the main window ends the program, which here is the test's.
        program.startup.hooks().CloseSetupDialog = [] {};
        program.startup.hooks().EndProcess = [] {};
    }
    TempHome home;
    FakeClock clock;
    Program program;
};

void Check(QWidget& window, const QString& name, int languageBase)
{
    window.show();
    QApplication::processEvents();
    if (const QString folder = qEnvironmentVariable("PARLOWIN_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().save(folder + QStringLiteral("/%1-%2.png").arg(name).arg(languageBase));
    }
    EXPECT_EQ(ClippedTexts(window).join(u'\n').toStdString(), "") << name.toStdString();
    window.close();
}

} // namespace

TEST(WindowTexts, EveryWindowFitsItsTextsInEveryLanguage)
{
    for (int languageBase : {0, 1000, 2000}) {
        SCOPED_TRACE(languageBase);
        Windows w(languageBase);
        Core& core = w.program.core;
        {
            frmMain window(core, w.program.startup);
            w.program.startup.hooks().SetCaptions();
            window.setRecordLists({"M2001-09-06~10-00-00~5550123.wav"}, 0,
                                  {"A2001-09-06~11-00-00~5550188.wav"}, 0);
            window.setFreeSpace(core.LoadText(1760).arg("9999 MB", "9999 MB"));
            Check(window, "main", languageBase);
        }
        {
            frmSetup window(core, w.program.setupModel);
            Check(window, "setup", languageBase);
        }
        {
            frmAbout window(core);
            Check(window, "about", languageBase);
        }
        {
            frmTip window(core);
            Check(window, "notes", languageBase);
        }
        {
            frmLanguage window(core, [] {});
            Check(window, "language", languageBase);
        }
        {
            frmSimLines window(core, *w.program.backend.simLines);
            Check(window, "simulator", languageBase);
        }
        {
            frmBackup window(core, &w.program.recording->lists);
            Check(window, "backup", languageBase);
        }
        {
            frmViewLog window(core);
            Check(window, "journal", languageBase);
        }
        {
            frmDialRecords window(core);
            Check(window, "numbers", languageBase);
        }
        {
            frmGreeting window(core, QStringLiteral("Greeting.wav"));
            Check(window, "greeting", languageBase);
        }
        {
            frmDialOut window(core, w.program.dialOut);
            Check(window, "dialout", languageBase);
        }
        {
            frmPBAdd window(core, [](const QString&, const QString&) { return true; });
            Check(window, "phonebook-add", languageBase);
        }
        {
            frmPopCallID window(core, w.program.callerIdPopup);
            Check(window, "callerid", languageBase);
        }
        {
            frmBrows window(core, *w.program.mediaPlayer, nullptr);
            Check(window, "browse", languageBase);
        }
        {
            frmSipAccounts window(core);
            Check(window, "sip-accounts", languageBase);
        }
        {
            frmBlockedCallers window(core, w.program.callerLists);
            Check(window, "blocked-callers", languageBase);
        }
        {
            frmSetRings window(w.home.data() + "/Rings.txt");
            Check(window, "rings", languageBase);
        }
        {
            frmMessages window(core, w.program.messages->mailer);
            Check(window, "messages", languageBase);
        }
        {
            frmWebAccess window(core);
            Check(window, "web-access", languageBase);
        }
    }
}
