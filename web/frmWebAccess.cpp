/*
 * The dialog for the web pages' settings: it shows the stored choices, the address to open and the
 * certificate's fingerprint, and saves through SaveWebAccess. The constructor fills the widgets
 * from one reading of the settings. While the port is edited, showAddress rebuilds the address
 * line; cmdSave_Click either closes the dialog or shows why the choices were refused.
 */
#include "web/frmWebAccess.h"

#include "base/Core.h"
#include "base/gui/TextRoom.h"
#include "web/WebAddress.h"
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
    // Worked out once, as editing the port doesn't change it. showAddress reads it together with
    // txtPort and lblAddress, so all three must be set before the first call below.
    m_computerAddress = ComputerAddressForPhones(web.address);
    lblAddress = new QLabel(this);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    showAddress();
    // Connected after the port's text was set, so the first address comes from the direct call
    // above and later ones from this signal.
    connect(txtPort, &QLineEdit::textChanged, this, &frmWebAccess::showAddress);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPasswordAgain = new QLineEdit(this);
    txtPasswordAgain->setObjectName(QStringLiteral("txtPasswordAgain"));
    for (QLineEdit* field : {txtPassword, txtPasswordAgain}) {
        field->setEchoMode(QLineEdit::Password);
        // The stored password can't be shown, as only its hash is kept. The placeholder appears
        // just when there is one, and fields left empty then keep it.
        if (!web.passwordHash.isEmpty())
            field->setPlaceholderText(core.LoadText(1959));
        MakeRoomForPlaceholder(*field);
    }
    const QString fingerprint = WebCertificateFingerprint(core.dataFolder);
    // Without a fingerprint to show, a text takes its place.
    lblFingerprint = new QLabel(fingerprint.isEmpty() ? core.LoadText(1433) : fingerprint, this);
    lblFingerprint->setObjectName(QStringLiteral("lblFingerprint"));
    lblFingerprint->setWordWrap(true);
    lblFingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lblNextStart = new QLabel(core.LoadText(1981), this);
    lblNextStart->setObjectName(QStringLiteral("lblNextStart"));
    lblNextStart->setWordWrap(true);
    lblResult = new QLabel(web.passwordHash.isEmpty() ? QString() : core.LoadText(1438), this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    cmdSave = buttons->addButton(core.LoadText(1957), QDialogButtonBox::AcceptRole);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    buttons->addButton(core.LoadText(1958), QDialogButtonBox::RejectRole);
    // Save is handled through its own click, and the box's accepted signal is left unconnected:
    // the dialog must stay open when SaveWebAccess refuses.
    connect(cmdSave, &QPushButton::clicked, this, &frmWebAccess::cmdSave_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Has no parent yet; addLayout below hands it to the dialog's layout.
    auto* form = new QFormLayout;
    form->addRow(chkEnabled);
    form->addRow(core.LoadText(1428), txtPort);
    form->addRow(core.LoadText(1980), lblAddress);
    form->addRow(core.LoadText(1429), txtPassword);
    form->addRow(core.LoadText(1430), txtPasswordAgain);
    form->addRow(core.LoadText(1432), lblFingerprint);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblNextStart);
    layout->addWidget(lblResult);
    layout->addWidget(buttons);
}

void frmWebAccess::cmdSave_Click()
{
    const int refused = SaveWebAccess(m_core.settings, chkEnabled->isChecked(), txtPort->text(),
                                      txtPassword->text(), txtPasswordAgain->text());
    // Emptied whatever the outcome, so after a refusal a new password has to be typed twice again.
    // The port and the check box keep what was entered.
    txtPassword->clear();
    txtPasswordAgain->clear();
    if (refused != 0) {
        // The refusal is itself the id of the text that explains it, so a new reason in
        // SaveWebAccess needs a text but no change here.
        lblResult->setText(m_core.LoadText(refused));
        return;
    }
    accept();
}

void frmWebAccess::showAddress()
{
    // A port still being typed shows the one that is stored.
    bool number = false;
    const int typed = txtPort->text().trimmed().toInt(&number);
    // With an empty field or 84930, which is above 65535, the address shows the stored port; 8080
    // is shown as typed.
    const int port =
        number && typed >= 1 && typed <= 65535 ? typed : ReadWebSettings(m_core.settings).port;
    lblAddress->setText(WebPagesUrl(m_computerAddress, port));
}
