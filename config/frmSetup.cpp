#include "config/frmSetup.h"

#include "base/Core.h"
#include "config/SetupDialog.h"
#include "config/frmRetention.h"
#include "config/frmSipAccounts.h"
#include "rules/frmSetRings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLabel* WrappedLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QPushButton* Button(const QString& name, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

frmSetup::frmSetup(Core& core, SetupDialog& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_core(core),
      m_model(model)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setModal(true);
    buildLayout();
    if (!m_model.isLoaded()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_model.Form_Load();
        QApplication::restoreOverrideCursor();
    }
    showFields();
    // The whole height the wrapped sentences take: Qt's own first size stops at
    // two thirds of the screen, which on a small or virtual display cuts them off.
    ensurePolished();
    resize(sizeHint());
}

void frmSetup::buildLayout()
{
    auto* root = new QVBoxLayout(this);

    auto* frame2 = new QGroupBox(m_core.LoadText(1068));
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* lines = new QGridLayout(frame2);
    lines->addWidget(WrappedLabel(QStringLiteral("Label1"), m_core.LoadText(1069)), 0, 0, 1, 2);
    for (int i = 0; i < kLineCount; ++i) {
        m_check1[i] = new QCheckBox(QString::number(i));
        m_check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        m_check1[i]->setEnabled(false);
        m_txtLine[i] = new QLineEdit;
        m_txtLine[i]->setObjectName(QStringLiteral("txtLine_%1").arg(i));
        m_txtLine[i]->setReadOnly(true);
        m_txtLine[i]->setEnabled(false); // grey: the row is information only
        lines->addWidget(m_check1[i], i + 1, 0);
        lines->addWidget(m_txtLine[i], i + 1, 1);
        connect(m_check1[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (!m_showing)
                m_model.fields().Check1[i] = on;
        });
    }
    root->addWidget(frame2);

    root->addWidget(WrappedLabel(QStringLiteral("Label3"), m_core.LoadText(1071)));
    auto* timeRow = new QHBoxLayout;
    m_txtTime = new QLineEdit;
    m_txtTime->setObjectName(QStringLiteral("txtTime"));
    timeRow->addWidget(m_txtTime);
    timeRow->addWidget(WrappedLabel(QStringLiteral("Label4"), QStringLiteral("S")));
    timeRow->addStretch();
    root->addLayout(timeRow);

    root->addWidget(WrappedLabel(QStringLiteral("Label5"), m_core.LoadText(1072)));
    auto* ringsRow = new QHBoxLayout;
    m_txtRings = new QLineEdit;
    m_txtRings->setObjectName(QStringLiteral("txtRings"));
    auto* cmdRings = Button(QStringLiteral("cmdRings"), m_core.LoadText(1089));
    auto* command1 = Button(QStringLiteral("Command1"), m_core.LoadText(1073));
    ringsRow->addWidget(m_txtRings);
    ringsRow->addWidget(cmdRings);
    ringsRow->addWidget(command1);
    auto* cmdGreetingRules = Button(QStringLiteral("cmdGreetingRules"), m_core.LoadText(1487));
    ringsRow->addWidget(cmdGreetingRules);
    connect(cmdGreetingRules, &QPushButton::clicked, this, [this] {
        if (openGreetingRules)
            openGreetingRules(this);
    });
    root->addLayout(ringsRow);
    // Until the owner records a greeting, callers hear the built-in one: say so here.
    command1->setToolTip(m_core.LoadText(1493));
    if (!QFileInfo::exists(m_core.dataFile(QStringLiteral("Greeting.wav"))))
        root->addWidget(WrappedLabel(QStringLiteral("lblOwnGreeting"), m_core.LoadText(1485)));

    root->addWidget(WrappedLabel(QStringLiteral("Label2"), m_core.LoadText(1074)));
    m_txtSaveFile = new QLineEdit;
    m_txtSaveFile->setObjectName(QStringLiteral("txtSaveFile"));
    root->addWidget(m_txtSaveFile);

    auto* frame3 = new QGroupBox(m_core.LoadText(1075));
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* prompts = new QVBoxLayout(frame3);
    prompts->addWidget(WrappedLabel(QStringLiteral("Label6"), m_core.LoadText(1076)));
    auto* promptRow = new QHBoxLayout;
    for (int k = 1; k <= 4; ++k) {
        auto* b = Button(QStringLiteral("Command%1").arg(k + 1), QString::number(k));
        promptRow->addWidget(b);
        const QString file = QStringLiteral("0%1.wav").arg(k);
        connect(b, &QPushButton::clicked, this, [this, file] {
            if (openRecorder)
                openRecorder(this, file);
        });
    }
    prompts->addLayout(promptRow);
    root->addWidget(frame3);

    m_chkPopCallId = new QCheckBox(m_core.LoadText(1102));
    m_chkPopCallId->setObjectName(QStringLiteral("ChkPopCallId"));
    m_chkMinOnStart = new QCheckBox(m_core.LoadText(1103));
    m_chkMinOnStart->setObjectName(QStringLiteral("ChkMinOnStart"));
    root->addWidget(m_chkPopCallId);
    root->addWidget(m_chkMinOnStart);
    m_chkStartWithSession = new QCheckBox(m_core.LoadText(1650));
    m_chkStartWithSession->setObjectName(QStringLiteral("ChkStartWithSession"));
    root->addWidget(m_chkStartWithSession);
    connect(m_chkStartWithSession, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model.fields().ChkStartWithSession = on;
    });

    root->addWidget(WrappedLabel(QStringLiteral("Label7"), m_core.LoadText(1944)));
    auto* blockRow = new QHBoxLayout;
    m_cboBlockAction = new QComboBox;
    m_cboBlockAction->setObjectName(QStringLiteral("cboBlockAction"));
    // In the order of BlockAction.
    m_cboBlockAction->addItems(
        {m_core.LoadText(1929), m_core.LoadText(1930), m_core.LoadText(1931)});
    auto* cmdBlockedMessage = Button(QStringLiteral("cmdBlockedMessage"), m_core.LoadText(1945));
    auto* cmdBlockedCallers = Button(QStringLiteral("cmdBlockedCallers"), m_core.LoadText(1928));
    blockRow->addWidget(m_cboBlockAction, 1);
    blockRow->addWidget(cmdBlockedMessage);
    root->addLayout(blockRow);
    auto* listsRow = new QHBoxLayout;
    listsRow->addStretch();
    listsRow->addWidget(cmdBlockedCallers);
    root->addLayout(listsRow);
    connect(m_cboBlockAction, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing && index >= 0)
            m_model.fields().cboBlockAction = static_cast<BlockAction>(index);
    });
    connect(cmdBlockedMessage, &QPushButton::clicked, this, [this] {
        if (openRecorder)
            openRecorder(this, QStringLiteral("Blocked.wav"));
    });
    connect(cmdBlockedCallers, &QPushButton::clicked, this, [this] {
        if (openBlockedCallers)
            openBlockedCallers(this);
    });

    root->addWidget(buildNoticeBox());

    auto* languageRow = new QHBoxLayout;
    const std::array<QString, 3> languages{QStringLiteral("English"), QStringLiteral("GB"),
                                           QStringLiteral("BIG5")};
    for (int n = 0; n < 3; ++n) {
        m_option1[n] = new QRadioButton(languages[n]);
        m_option1[n]->setObjectName(QStringLiteral("Option1_%1").arg(n));
        languageRow->addWidget(m_option1[n]);
        connect(m_option1[n], &QRadioButton::toggled, this, [this, n](bool on) {
            if (on && !m_showing)
                m_model.fields().Option1 = n;
        });
    }
    root->addLayout(languageRow);

    auto* buttons = new QHBoxLayout;
    auto* cmdGreetings = Button(QStringLiteral("cmdGreetings"), m_core.LoadText(1481));
    buttons->addWidget(cmdGreetings);
    connect(cmdGreetings, &QPushButton::clicked, this, [this] {
        if (openGreetings)
            openGreetings(this);
    });
    auto* cmdMessages = Button(QStringLiteral("cmdMessages"), m_core.LoadText(1813));
    buttons->addWidget(cmdMessages);
    connect(cmdMessages, &QPushButton::clicked, this, [this] {
        if (openMessages)
            openMessages(this);
    });
    auto* cmdSip = Button(QStringLiteral("cmdSip"), m_core.LoadText(1950));
    buttons->addWidget(cmdSip);
    connect(cmdSip, &QPushButton::clicked, this, [this] {
        frmSipAccounts page(m_core, this);
        page.exec();
    });
    auto* cmdWeb = Button(QStringLiteral("cmdWeb"), m_core.LoadText(1426));
    buttons->addWidget(cmdWeb);
    connect(cmdWeb, &QPushButton::clicked, this, [this] {
        if (openWebAccess)
            openWebAccess(this);
    });
    auto* cmdRetention = Button(QStringLiteral("cmdRetention"), m_core.LoadText(1555));
    buttons->addWidget(cmdRetention);
    connect(cmdRetention, &QPushButton::clicked, this, [this] {
        frmRetention page(m_core, this);
        page.exec();
    });
    auto* cmdSave = Button(QStringLiteral("cmdSave"), m_core.LoadText(1077));
    auto* cmdExit = Button(QStringLiteral("cmdExit"), m_core.LoadText(1014));
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);

    connect(m_txtTime, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_showing)
            m_model.fields().txtTime = t;
    });
    connect(m_txtRings, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_showing)
            m_model.setRings(t);
    });
    connect(m_txtSaveFile, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_showing)
            m_model.fields().txtSaveFile = t;
    });
    connect(m_chkPopCallId, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model.fields().ChkPopCallId = on;
    });
    connect(m_chkMinOnStart, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model.fields().ChkMinOnStart = on;
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmSetup::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmSetup::cmdExit_Click);
    connect(cmdRings, &QPushButton::clicked, this, &frmSetup::cmdRings_Click);
    connect(command1, &QPushButton::clicked, this, [this] {
        if (openRecorder)
            openRecorder(this, QStringLiteral("Greeting.wav"));
    });
}

QGroupBox* frmSetup::buildNoticeBox()
{
    auto* box = new QGroupBox(m_core.LoadText(1290));
    box->setObjectName(QStringLiteral("FrameNotice"));
    auto* rows = new QGridLayout(box);
    m_txtNoticeBeep = new QLineEdit;
    m_txtNoticeBeep->setObjectName(QStringLiteral("txtNoticeBeep"));
    m_txtNoticeAnnounce = new QLineEdit;
    m_txtNoticeAnnounce->setObjectName(QStringLiteral("txtNoticeAnnounce"));
    m_lblNoticeLines = WrappedLabel(QStringLiteral("lblNoticeLines"), QString());
    rows->addWidget(WrappedLabel(QStringLiteral("lblNoticeBeep"), m_core.LoadText(1291)), 0, 0);
    rows->addWidget(m_txtNoticeBeep, 0, 1);
    rows->addWidget(WrappedLabel(QStringLiteral("lblNoticeAnnounce"), m_core.LoadText(1292)), 1, 0);
    rows->addWidget(m_txtNoticeAnnounce, 1, 1);
    rows->addWidget(m_lblNoticeLines, 2, 0, 1, 2);
    connect(m_txtNoticeBeep, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_showing)
            m_model.fields().notice.txtNoticeBeep = t;
    });
    connect(m_txtNoticeAnnounce, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_showing)
            m_model.fields().notice.txtNoticeAnnounce = t;
    });
    return box;
}

void frmSetup::showFields()
{
    const SetupDialog::Fields& f = m_model.fields();
    m_showing = true;
    for (int i = 0; i < kLineCount; ++i) {
        m_check1[i]->setChecked(f.Check1[i]);
        m_check1[i]->setEnabled(f.Check1Enabled[i]);
        m_txtLine[i]->setText(f.txtLine[i]);
    }
    m_txtRings->setText(f.txtRings);
    m_txtRings->setEnabled(f.txtRingsEnabled);
    m_txtRings->setToolTip(f.txtRingsToolTip);
    m_txtTime->setText(f.txtTime);
    m_txtSaveFile->setText(f.txtSaveFile);
    m_option1[f.Option1]->setChecked(true);
    m_chkPopCallId->setChecked(f.ChkPopCallId);
    m_chkMinOnStart->setChecked(f.ChkMinOnStart);
    m_chkStartWithSession->setChecked(f.ChkStartWithSession);
    m_cboBlockAction->setCurrentIndex(static_cast<int>(f.cboBlockAction));
    m_txtNoticeBeep->setText(f.notice.txtNoticeBeep);
    m_txtNoticeAnnounce->setText(f.notice.txtNoticeAnnounce);
    m_lblNoticeLines->setText(f.notice.lblNoticeLines);
    m_lblNoticeLines->setVisible(!f.notice.lblNoticeLines.isEmpty());
    m_showing = false;
}

void frmSetup::showEvent(QShowEvent* event)
{
    // Shown again after an Exit: the model was unloaded and loads anew.
    if (!m_model.isLoaded()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_model.Form_Load();
        QApplication::restoreOverrideCursor();
        showFields();
    }
    QDialog::showEvent(event);
}

void frmSetup::cmdSave_Click()
{
    const SetupDialog::SaveStatus status = m_model.cmdSave_Click();
    if (status == SetupDialog::SaveStatus::Saved) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    // The model may have completed the folder (its trailing "/").
    showFields();
    if (m_model.focus() == SetupDialog::Field::txtTime)
        m_txtTime->setFocus();
    else if (m_model.focus() == SetupDialog::Field::txtSaveFile)
        m_txtSaveFile->setFocus();
}

void frmSetup::cmdExit_Click()
{
    m_model.cmdExit_Click();
    QDialog::done(QDialog::Rejected);
}

void frmSetup::cmdRings_Click()
{
    frmSetRings rings(m_core.dataFile(QStringLiteral("Rings.txt")), this);
    rings.exec();
}

void frmSetup::closeEvent(QCloseEvent* event)
{
    // Only the program's own shutdown closes the window this way; it stores
    // nothing, like Exit.
    if (m_model.isLoaded())
        m_model.cmdExit_Click();
    event->accept();
}

void frmSetup::reject()
{
    cmdExit_Click();
}
