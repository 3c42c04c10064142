#include "dialer/frmDialOut.h"

#include "base/Core.h"
#include "dialer/DialOut.h"
#include "dialer/frmPBAdd.h"
#include "records/frmDialRecords.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmDialOut::frmDialOut(Core& core, DialOut& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_core(core),
      m_model(model)
{
    setObjectName(QStringLiteral("frmDialOut"));
    setWindowTitle(core.LoadText(1094));
    // Window-modal rather than application-modal: a call in progress must leave
    // the far end's own window (the simulated lines) free to talk and hang up.
    setWindowModality(Qt::WindowModal);

    txtDialOut = new QLineEdit(this);
    txtDialOut->setObjectName(QStringLiteral("txtDialOut"));
    txtDialOut->installEventFilter(this);

    auto* keypad = new QGridLayout;
    for (int d = 0; d < 10; ++d) {
        cmdNum[std::size_t(d)] =
            makeButton(this, QStringLiteral("cmdNum%1").arg(d), QString::number(d));
        connect(cmdNum[std::size_t(d)], &QPushButton::clicked, this,
                [this, d] { m_model.cmdNum_Click(d); });
        if (d > 0)
            keypad->addWidget(cmdNum[std::size_t(d)], (d - 1) / 3, (d - 1) % 3);
    }
    cmdStar = makeButton(this, QStringLiteral("cmdStar"), QStringLiteral("*"));
    cmdHash = makeButton(this, QStringLiteral("cmdHash"), QStringLiteral("#"));
    cmdComma = makeButton(this, QStringLiteral("cmdComma"), QStringLiteral(","));
    cmdClear = makeButton(this, QStringLiteral("cmdClear"), core.LoadText(1215));
    keypad->addWidget(cmdStar, 3, 0);
    keypad->addWidget(cmdNum[0], 3, 1);
    keypad->addWidget(cmdHash, 3, 2);
    keypad->addWidget(cmdComma, 4, 0);
    keypad->addWidget(cmdClear, 4, 1, 1, 2);
    connect(cmdStar, &QPushButton::clicked, this, [this] { m_model.cmdStar_Click(); });
    connect(cmdHash, &QPushButton::clicked, this, [this] { m_model.cmdHash_Click(); });
    connect(cmdComma, &QPushButton::clicked, this, [this] { m_model.cmdComma_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { m_model.cmdClear_Click(); });

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->addItems(
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    Combo1->installEventFilter(this);
    if (Combo1->lineEdit())
        Combo1->lineEdit()->installEventFilter(this);
    auto* lineLabel = new QLabel(core.LoadText(1214), this);
    lineLabel->setBuddy(Combo1);
    lblFarEnd = new QLabel(this);
    lblFarEnd->setObjectName(QStringLiteral("lblFarEnd"));
    lblFarEnd->setTextFormat(Qt::PlainText);
    lblFarEnd->setAlignment(Qt::AlignCenter);
    lblFarEnd->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));

    cmdRecords = makeButton(this, QStringLiteral("cmdRecords"), core.LoadText(1095));
    cmdDial = makeButton(this, QStringLiteral("cmdDial"), core.LoadText(1083));
    cmdDrop = makeButton(this, QStringLiteral("cmdDrop"), core.LoadText(1084));
    cmdExit = makeButton(this, QStringLiteral("cmdExit"), core.LoadText(1014));
    connect(cmdDial, &QPushButton::clicked, this, [this] {
        m_model.setCombo1(Combo1->currentText());
        m_model.cmdDial_Click();
    });
    connect(cmdDrop, &QPushButton::clicked, this, [this] { m_model.cmdDrop_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdRecords, &QPushButton::clicked, this, [this] { cmdRecords_Click(); });
    connect(txtDialOut, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.txtDialOut = text; });
    connect(Combo1, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_model.setCombo1(text); });

    auto* book = new QGroupBox(core.LoadText(1090), this);
    book->setObjectName(QStringLiteral("framePhoneBook"));
    lstPBName = new QListWidget(book);
    lstPBName->setObjectName(QStringLiteral("lstPBName"));
    lstPBTele = new QListWidget(book);
    lstPBTele->setObjectName(QStringLiteral("lstPBTele"));
    cmdAdd = makeButton(book, QStringLiteral("cmdAdd"), core.LoadText(1091));
    cmdDelete = makeButton(book, QStringLiteral("cmdDelete"), core.LoadText(1092));
    cmdSelect = makeButton(book, QStringLiteral("cmdSelect"), core.LoadText(1093));
    for (QListWidget* list : {lstPBName, lstPBTele}) {
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) { selectRow(row); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { cmdSelect->click(); });
    }
    connect(cmdSelect, &QPushButton::clicked, this,
            [this] { m_model.SelectEntry(lstPBTele->currentRow()); });
    connect(cmdDelete, &QPushButton::clicked, this,
            [this] { m_model.DeleteEntry(lstPBTele->currentRow()); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    // Wide enough for a whole number field; entries keep their trailing blanks,
    // which must not push a scroll bar under every list.
    const QFontMetrics metrics(lstPBTele->font());
    lstPBTele->setMinimumWidth(metrics.horizontalAdvance(QString(kPhoneBookTeleBytes, u'0')) + 24);
    lstPBName->setMinimumWidth(metrics.horizontalAdvance(QString(16, u'M')) + 24);
    for (QListWidget* list : {lstPBName, lstPBTele})
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lstPBName, 3);
    lists->addWidget(lstPBTele, 2);
    auto* bookButtons = new QHBoxLayout;
    bookButtons->addWidget(cmdAdd);
    bookButtons->addWidget(cmdDelete);
    bookButtons->addWidget(cmdSelect);
    auto* bookLayout = new QVBoxLayout(book);
    bookLayout->addLayout(lists);
    bookLayout->addLayout(bookButtons);

    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(lineLabel);
    lineRow->addWidget(Combo1, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(txtDialOut);
    left->addLayout(keypad);
    left->addLayout(lineRow);
    left->addWidget(cmdRecords);
    left->addWidget(cmdDial);
    left->addWidget(lblFarEnd);
    left->addWidget(cmdDrop);
    left->addWidget(cmdExit);
    left->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addWidget(book, 1);
    resize(sizeHint().expandedTo(QSize(640, 340)));

    connect(&m_model, &DialOut::changed, this, [this] { refresh(); });
    connect(&m_model, &DialOut::closeRequested, this, [this] {
        m_closing = true;
        done(QDialog::Rejected);
    });
    m_model.Open();
    refresh();
}

frmDialOut::~frmDialOut() = default;

void frmDialOut::refresh()
{
    if (txtDialOut->text() != m_model.txtDialOut)
        txtDialOut->setText(m_model.txtDialOut);
    if (Combo1->currentText() != m_model.combo1()) {
        const QSignalBlocker block(Combo1);
        Combo1->setCurrentText(m_model.combo1());
    }
    // The line of a call being dialled stays chosen until the window is idle again.
    Combo1->setEnabled(!m_model.calling());
    lblFarEnd->setText(m_model.farEnd);
    cmdDial->setEnabled(m_model.cmdDialEnabled);
    cmdDrop->setEnabled(m_model.cmdDropEnabled);
    cmdExit->setEnabled(m_model.cmdExitEnabled);

    const int row = lstPBTele->currentRow();
    const QSignalBlocker blockNames(lstPBName);
    const QSignalBlocker blockTeles(lstPBTele);
    lstPBName->clear();
    lstPBTele->clear();
    // Items hold plain text: a name or number from the file is never interpreted.
    for (const PhoneBookEntry& e : m_model.entries()) {
        lstPBName->addItem(e.listName());
        lstPBTele->addItem(e.listTele());
    }
    if (row >= 0 && row < lstPBTele->count()) {
        lstPBName->setCurrentRow(row);
        lstPBTele->setCurrentRow(row);
    }
}

void frmDialOut::selectRow(int row)
{
    const QSignalBlocker blockNames(lstPBName);
    const QSignalBlocker blockTeles(lstPBTele);
    lstPBName->setCurrentRow(row);
    lstPBTele->setCurrentRow(row);
}

bool frmDialOut::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtDialOut && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdDial->click();
            return true; // swallowed: the Enter is not part of the number
        }
    }
    if ((watched == Combo1 || watched == Combo1->lineEdit()) && event->type() == QEvent::FocusOut) {
        m_model.setCombo1(Combo1->currentText());
        m_model.Combo1_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void frmDialOut::cmdExit_Click()
{
    if (m_model.cmdExit_Click()) {
        m_closing = true;
        accept();
    }
}

void frmDialOut::reject()
{
    if (m_closing) {
        QDialog::reject();
        return;
    }
    cmdExit_Click();
}

void frmDialOut::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
}

void frmDialOut::cmdAdd_Click()
{
    // A refused entry (a full book, a file that cannot be written) keeps the
    // window open with what was typed, after the message.
    frmPBAdd window(
        m_core,
        [this](const QString& name, const QString& tele) { return m_model.AddEntry(name, tele); },
        this);
    window.exec();
}

void frmDialOut::cmdRecords_Click()
{
    frmDialRecords window(m_core, this);
    if (window.exec() != QDialog::Accepted)
        return;
    m_model.setNumber(window.chosenNumber());
    cmdDial->click();
}
