#include "calls/frmPopCallID.h"

#include "base/Core.h"
#include "calls/CallerIdPopup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

frmPopCallID::frmPopCallID(Core& core, CallerIdPopup& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_core(core), m_model(model)
{
    setObjectName(QStringLiteral("frmPopCallID"));
    setWindowTitle(core.LoadText(1209));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(Frame1);
    for (int i = 0; i < kLineCount; ++i) {
        const auto n = std::size_t(i);
        Label1[n] = plainLabel(Frame1, QStringLiteral("Label1_%1").arg(i),
                               core.LoadText(1210) + QString::number(i));
        lblCallerID[n] = plainLabel(Frame1, QStringLiteral("lblCallerID_%1").arg(i));
        Label2[n] = plainLabel(Frame1, QStringLiteral("Label2_%1").arg(i),
                               core.LoadText(1211) + QString::number(i));
        lblCallerName[n] = plainLabel(Frame1, QStringLiteral("lblCallerName_%1").arg(i));
        lblCallerID[n]->setMinimumWidth(110);
        lblCallerName[n]->setMinimumWidth(160);
        grid->addWidget(Label1[n], i, 0);
        grid->addWidget(lblCallerID[n], i, 1);
        grid->addWidget(Label2[n], i, 2);
        grid->addWidget(lblCallerName[n], i, 3);
        cmdBlock[n] = new QPushButton(core.LoadText(1927), Frame1);
        cmdBlock[n]->setObjectName(QStringLiteral("cmdBlock_%1").arg(i));
        cmdBlock[n]->setAutoDefault(false);
        grid->addWidget(cmdBlock[n], i, 4);
        connect(cmdBlock[n], &QPushButton::clicked, this, [this, n] {
            m_blocked[n] = m_model.rows()[n].number;
            m_core.hooks.BlockCaller(m_blocked[n]);
            refresh();
        });
    }
    grid->setColumnStretch(3, 1);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaximumWidth(50);
    auto* time = new QHBoxLayout;
    time->addWidget(plainLabel(this, QStringLiteral("Label3"), core.LoadText(1212)));
    time->addWidget(Text1);
    time->addWidget(plainLabel(this, QStringLiteral("Label3b"), core.LoadText(1213)));
    time->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(time);
    connect(Text1, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.Text1_Change(text); });
    connect(&m_model, &CallerIdPopup::changed, this, [this] { refresh(); });
    refresh();
}

frmPopCallID::~frmPopCallID() = default;

void frmPopCallID::refresh()
{
    for (int i = 0; i < kLineCount; ++i) {
        const auto n = std::size_t(i);
        const CallerIdPopup::Row& row = m_model.rows()[n];
        lblCallerID[n]->setText(row.number);
        lblCallerName[n]->setText(row.name);
        for (QLabel* label : {Label1[n], lblCallerID[n], Label2[n], lblCallerName[n]})
            label->setEnabled(row.enabled);
        cmdBlock[n]->setEnabled(!row.number.isEmpty() && row.number != QLatin1String("UNKNOWN") &&
                                row.number != m_blocked[n]);
    }
    if (Text1->text() != m_model.Text1() && !Text1->hasFocus())
        Text1->setText(m_model.Text1());
    if (m_model.visible() && !isVisible() && !isMinimized()) {
        adjustSize();
        if (QScreen* screen = QWidget::screen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    } else if (!m_model.visible() && isVisible()) {
        hide();
    }
}
