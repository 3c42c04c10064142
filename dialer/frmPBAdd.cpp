#include "dialer/frmPBAdd.h"

#include "base/Core.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmPBAdd::frmPBAdd(Core& core, Store store, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_store(std::move(store))
{
    setObjectName(QStringLiteral("frmPBAdd"));
    setWindowTitle(core.LoadText(1208));
    setModal(true);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    OKButton = new QPushButton(core.LoadText(1206), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(core.LoadText(1207), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* fields = new QFormLayout;
    fields->addRow(core.LoadText(1204), Text1);
    fields->addRow(core.LoadText(1205), Text2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(320, sizeHint().height());

    connect(OKButton, &QPushButton::clicked, this, [this] {
        if (m_store && m_store(Text1->text(), Text2->text()))
            accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

frmPBAdd::~frmPBAdd() = default;
