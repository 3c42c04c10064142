#include "web/frmWebAccess.h"

#include "base/Core.h"
#include "web/WebCertificate.h"
#include "web/WebSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmWebAccess::frmWebAccess(Core& core, QWidget* parent) : QDialog(parent), m_core(core)
{
    setObjectName(QStringLiteral("frmWebAccess"));
    setWindowTitle(core.LoadText(1426));
    setModal(true);
    const WebSettings web = ReadWebSettings(core.settings);

    chkEnabled = new QCheckBox(core.LoadText(1427), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkEnabled->setChecked(web.enabled);
    txtPort = new QLineEdit(QString::number(web.port), this);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPasswordAgain = new QLineEdit(this);
    txtPasswordAgain->setObjectName(QStringLiteral("txtPasswordAgain"));
    for (QLineEdit* field : {txtPassword, txtPasswordAgain}) {
        field->setEchoMode(QLineEdit::Password);
        if (!web.passwordHash.isEmpty())
            field->setPlaceholderText(core.LoadText(1959));
    }
    const QString fingerprint = WebCertificateFingerprint(core.dataFolder);
    lblFingerprint = new QLabel(fingerprint.isEmpty() ? core.LoadText(1433) : fingerprint, this);
    lblFingerprint->setObjectName(QStringLiteral("lblFingerprint"));
    lblFingerprint->setWordWrap(true);
    lblFingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lblResult = new QLabel(web.passwordHash.isEmpty() ? QString() : core.LoadText(1438), this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    cmdSave = buttons->addButton(core.LoadText(1957), QDialogButtonBox::AcceptRole);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    buttons->addButton(core.LoadText(1958), QDialogButtonBox::RejectRole);
    connect(cmdSave, &QPushButton::clicked, this, &frmWebAccess::cmdSave_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(chkEnabled);
    form->addRow(core.LoadText(1428), txtPort);
    form->addRow(core.LoadText(1429), txtPassword);
    form->addRow(core.LoadText(1430), txtPasswordAgain);
    form->addRow(core.LoadText(1432), lblFingerprint);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblResult);
    layout->addWidget(buttons);
}

void frmWebAccess::cmdSave_Click()
{
    const int refused = SaveWebAccess(m_core.settings, chkEnabled->isChecked(), txtPort->text(),
                                      txtPassword->text(), txtPasswordAgain->text());
    txtPassword->clear();
    txtPasswordAgain->clear();
    if (refused != 0) {
        lblResult->setText(m_core.LoadText(refused));
        return;
    }
    accept();
}
