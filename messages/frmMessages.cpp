/*
 * Builds the dialog for mail, notification, toll saver and remote PIN settings, fills it from the
 * stored values and writes them back on Save. mailSettings and notifyWhat turn the widgets into
 * settings again; the test mail uses them as typed, without storing anything. The label under the
 * test button carries both the outcome of a test and the reason a PIN was refused.
 */
#include "messages/frmMessages.h"

#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/gui/TextRoom.h"
#include "messages/Mailer.h"
#include "messages/RemoteAccess.h"
#include "rules/TollSaver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Numbers of the texts that LoadText gives for the labels, buttons and messages.
constexpr int kTextMessages = 1813;
constexpr int kTextSendTest = 1814;
constexpr int kTextTestSent = 1815;
constexpr int kTextTestFailed = 1816;
constexpr int kTextServer = 1817;
constexpr int kTextFrom = 1818;
constexpr int kTextTo = 1819;
constexpr int kTextUser = 1820;
constexpr int kTextPassword = 1821;
constexpr int kTextMail = 1822;
constexpr int kTextOnlyMessages = 1823;
constexpr int kTextEveryRecording = 1824;
constexpr int kTextNotify = 1825;
constexpr int kTextNone = 1826;
constexpr int kTextSending = 1834;
constexpr int kTextTollSaver = 1450;
constexpr int kTextSave = 1077;
constexpr int kTextPin = 1255;
constexpr int kTextPinSet = 1256;
constexpr int kTextPinNotSet = 1257;
constexpr int kTextClearPin = 1258;
constexpr int kTextPinRefused = 1259;
constexpr int kTextExit = 1014;

QLineEdit* Field(const char* name, const QString& text)
{
    // Made without a parent; the dialog owns it once its layout is in place.
    auto* field = new QLineEdit(text);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

} // namespace

frmMessages::frmMessages(Core& core, Mailer& mailer, QWidget* parent)
    : QDialog(parent), m_core(core), m_mailer(mailer)
{
    setObjectName(QStringLiteral("frmMessages"));
    setWindowTitle(core.LoadText(kTextMessages));
    setModal(true);
    const MailSettings mail = ReadMailSettings(core.settings);

    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    txtServer = Field("txtServer", mail.server);
    txtServer->setPlaceholderText(QStringLiteral("smtps://smtp.gmail.com:465"));
    MakeRoomForPlaceholder(*txtServer);
    txtFrom = Field("txtFrom", mail.from);
    // Joined for display; mailSettings splits the text again with SplitAddresses.
    txtTo = Field("txtTo", mail.to.join(QStringLiteral("; ")));
    txtUser = Field("txtUser", mail.user);
    txtPassword = Field("txtPassword", mail.password);
    txtPassword->setEchoMode(QLineEdit::Password);
    cboMail = new QComboBox;
    cboMail->setObjectName(QStringLiteral("cboMail"));
    // The order counts: index 1 is read back as "every recording".
    cboMail->addItems({core.LoadText(kTextOnlyMessages), core.LoadText(kTextEveryRecording)});
    cboMail->setCurrentIndex(mail.everyRecording ? 1 : 0);
    cboNotify = new QComboBox;
    cboNotify->setObjectName(QStringLiteral("cboNotify"));
    // The index is cast to and from NotifyWhat, so the entries must stay in the order of its
    // values.
    cboNotify->addItems({core.LoadText(kTextOnlyMessages), core.LoadText(kTextEveryRecording),
                         core.LoadText(kTextNone)});
    cboNotify->setCurrentIndex(static_cast<int>(ReadNotifyWhat(core.settings)));
    form->addRow(core.LoadText(kTextServer), txtServer);
    form->addRow(core.LoadText(kTextFrom), txtFrom);
    form->addRow(core.LoadText(kTextTo), txtTo);
    form->addRow(core.LoadText(kTextUser), txtUser);
    form->addRow(core.LoadText(kTextPassword), txtPassword);
    form->addRow(core.LoadText(kTextMail), cboMail);
    form->addRow(core.LoadText(kTextNotify), cboNotify);
    root->addLayout(form);
    chkTollSaver = new QCheckBox(core.LoadText(kTextTollSaver));
    chkTollSaver->setObjectName(QStringLiteral("chkTollSaver"));
    chkTollSaver->setChecked(ReadTollSaver(core.settings));
    root->addWidget(chkTollSaver);
    // The PIN is never shown: the field only ever takes a new one.
    auto* pinForm = new QFormLayout;
    txtPin = Field("txtPin", QString());
    txtPin->setEchoMode(QLineEdit::Password);
    // Longer input is cut at the field, pasted text included; too short or not all digits is found
    // out only on Save.
    txtPin->setMaxLength(kRemotePinMaxDigits);
    txtPin->setPlaceholderText(
        core.LoadText(RemotePinSet(core.settings) ? kTextPinSet : kTextPinNotSet));
    MakeRoomForPlaceholder(*txtPin);
    pinForm->addRow(core.LoadText(kTextPin), txtPin);
    root->addLayout(pinForm);
    chkClearPin = new QCheckBox(core.LoadText(kTextClearPin));
    chkClearPin->setObjectName(QStringLiteral("chkClearPin"));
    // Can be ticked only when there is a PIN to clear.
    chkClearPin->setEnabled(RemotePinSet(core.settings));
    root->addWidget(chkClearPin);

    cmdTest = new QPushButton(core.LoadText(kTextSendTest));
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    // Push buttons in a dialog are auto-default, so Enter in a text field could otherwise press
    // this one and send a mail.
    cmdTest->setAutoDefault(false);
    lblTest = new QLabel;
    lblTest->setObjectName(QStringLiteral("lblTest"));
    lblTest->setWordWrap(true);
    // Lets the user copy a server's reply out of the label.
    lblTest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(cmdTest);
    root->addWidget(lblTest);

    auto* buttons = new QHBoxLayout;
    auto* cmdSave = new QPushButton(core.LoadText(kTextSave));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    auto* cmdExit = new QPushButton(core.LoadText(kTextExit));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);

    connect(cmdTest, &QPushButton::clicked, this, &frmMessages::cmdTest_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmMessages::cmdSave_Click);
    // Leaves without writing any field; only cmdSave_Click stores.
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

MailSettings frmMessages::mailSettings() const
{
    MailSettings m;
    m.server = txtServer->text().trimmed();
    m.from = txtFrom->text().trimmed();
    m.to = SplitAddresses(txtTo->text());
    // User and password are taken as typed, without trimming, since a space may belong to them.
    m.user = txtUser->text();
    m.password = txtPassword->text();
    m.everyRecording = cboMail->currentIndex() == 1;
    return m;
}

NotifyWhat frmMessages::notifyWhat() const
{
    // Holds as long as an entry is selected; the constructor selects one from the stored value.
    return static_cast<NotifyWhat>(cboNotify->currentIndex());
}

void frmMessages::cmdTest_Click()
{
    const MailSettings settings = mailSettings();
    lblTest->setText(m_core.LoadText(kTextSending));
    // Off until the answer is in, so a second click cannot start another test meanwhile.
    cmdTest->setEnabled(false);
    // The answer may come after the window closed.
    QPointer<frmMessages> self(this);
    // The addresses are captured as a copy: the fields can be edited while the mail is under way,
    // and the answer must name those it was sent to. The QPointer turns null when the dialog is
    // destroyed, and the answer is then dropped.
    m_mailer.sendTest(settings, [self, to = settings.to](const Result& r) {
        if (!self)
            return;
        self->cmdTest->setEnabled(true);
        self->lblTest->setText(r ? self->m_core.LoadText(kTextTestSent) + u' ' +
                                       to.join(QStringLiteral(", "))
                                 : self->m_core.LoadText(kTextTestFailed) + u' ' + r.error());
    });
}

void frmMessages::cmdSave_Click()
{
    // The tick wins over a typed PIN: the empty text is what makes StoreRemotePin clear it.
    const QString pin = chkClearPin->isChecked() ? QString() : txtPin->text();
    // An empty field without the tick means "unchanged" and must not reach StoreRemotePin, which
    // would turn remote access off.
    if (chkClearPin->isChecked() || !pin.isEmpty()) {
        // The PIN goes first because it can be refused: the dialog then stays open with none of
        // the other settings written, and the user can correct it or leave.
        if (const Result stored = StoreRemotePin(m_core.settings, pin); !stored) {
            lblTest->setText(m_core.LoadText(kTextPinRefused) + u' ' + stored.error());
            // The field shows only dots, so a refused PIN is typed anew rather than corrected.
            txtPin->clear();
            return;
        }
    }
    WriteMailSettings(m_core.settings, mailSettings());
    WriteNotifyWhat(m_core.settings, notifyWhat());
    // Written only when the box differs from the stored value, so an untouched one leaves the
    // setting alone.
    if (chkTollSaver->isChecked() != ReadTollSaver(m_core.settings))
        WriteTollSaver(m_core.settings, chkTollSaver->isChecked());
    accept();
}
