#include "config/frmSipAccounts.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/gui/TextRoom.h"
#include "telephony/sip/SipConfig.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSip = QStringLiteral("Sip");

QString Key(const char* name, int k)
{
    return QString::fromLatin1(name) + QString::number(k);
}

} // namespace

frmSipAccounts::frmSipAccounts(Core& core, QWidget* parent) : QDialog(parent), m_core(core)
{
    setObjectName(QStringLiteral("frmSipAccounts"));
    setWindowTitle(core.LoadText(1950));
    setModal(true);
    const SettingsStore& s = core.settings;

    txtListen = new QLineEdit(s.ReadSetting(kSip, QStringLiteral("Listen")), this);
    txtListen->setObjectName(QStringLiteral("txtListen"));
    txtListen->setPlaceholderText(QStringLiteral("0.0.0.0:5060"));

    auto* tabs = new QTabWidget(this);
    for (int k = 0; k < kAccounts; ++k) {
        const auto i = static_cast<std::size_t>(k);
        auto* page = new QWidget(tabs);
        auto* form = new QFormLayout(page);
        txtAccount[i] = new QLineEdit(s.ReadSetting(kSip, Key("Account", k)), page);
        txtAccount[i]->setObjectName(Key("txtAccount", k));
        txtAccount[i]->setPlaceholderText(QStringLiteral("sip:5551234@sip.example.net"));
        txtRegistrar[i] = new QLineEdit(s.ReadSetting(kSip, Key("Registrar", k)), page);
        txtRegistrar[i]->setObjectName(Key("txtRegistrar", k));
        txtUser[i] = new QLineEdit(s.ReadSetting(kSip, Key("User", k)), page);
        txtUser[i]->setObjectName(Key("txtUser", k));
        txtPassword[i] = new QLineEdit(page);
        txtPassword[i]->setObjectName(Key("txtPassword", k));
        txtPassword[i]->setEchoMode(QLineEdit::Password);
        if (!s.ReadSetting(kSip, Key("Password", k)).isEmpty())
            txtPassword[i]->setPlaceholderText(core.LoadText(1959));
        cboTransport[i] = new QComboBox(page);
        cboTransport[i]->setObjectName(Key("cboTransport", k));
        cboTransport[i]->addItems(
            {QStringLiteral("udp"), QStringLiteral("tcp"), QStringLiteral("tls")});
        const int transport = cboTransport[i]->findText(
            s.ReadSetting(kSip, Key("Transport", k), QStringLiteral("udp")).trimmed().toLower());
        cboTransport[i]->setCurrentIndex(transport < 0 ? 0 : transport);
        for (QLineEdit* field : {txtAccount[i], txtPassword[i]})
            MakeRoomForPlaceholder(*field);
        form->addRow(core.LoadText(1952), txtAccount[i]);
        form->addRow(core.LoadText(1953), txtRegistrar[i]);
        form->addRow(core.LoadText(1954), txtUser[i]);
        form->addRow(core.LoadText(1955), txtPassword[i]);
        form->addRow(core.LoadText(1956), cboTransport[i]);
        tabs->addTab(page, core.LoadText(1963) + u' ' + QString::number(k));
    }

    MakeRoomForTabs(*tabs);
    MakeRoomForPlaceholder(*txtListen);

    lblResult = new QLabel(core.LoadText(1960), this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    cmdSave = buttons->addButton(core.LoadText(1957), QDialogButtonBox::AcceptRole);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    buttons->addButton(core.LoadText(1958), QDialogButtonBox::RejectRole);
    connect(cmdSave, &QPushButton::clicked, this, &frmSipAccounts::cmdSave_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    bool exchange = false;
    for (int k = 0; k < kAccounts; ++k)
        exchange = exchange || s.ReadSetting(kSip, Key("Exchange", k)).trimmed() == u'1';
    if (exchange)
        showPhones();

    auto* top = new QFormLayout;
    top->addRow(core.LoadText(1951), txtListen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tabs);
    if (lstPhones) {
        layout->addWidget(new QLabel(core.LoadText(1176), this));
        layout->addWidget(lstPhones);
        layout->addWidget(lblPhonesNote);
    }
    layout->addWidget(lblResult);
    layout->addWidget(buttons);
}

void frmSipAccounts::cmdSave_Click()
{
    const QString listen = txtListen->text().trimmed();
    QString host;
    std::uint16_t port = 0;
    if (!listen.isEmpty() && !SplitListen(listen, host, port)) {
        lblResult->setText(m_core.LoadText(1962) + u' ' + listen);
        return;
    }
    for (QLineEdit* account : txtAccount) {
        QString user;
        QString domain;
        const QString aor = account->text().trimmed();
        if (!aor.isEmpty() && !SplitAddressOfRecord(aor, user, domain)) {
            lblResult->setText(m_core.LoadText(1961) + u' ' + aor);
            return;
        }
    }
    SettingsStore& s = m_core.settings;
    s.beginBatch();
    s.WriteSetting(kSip, QStringLiteral("Listen"), listen);
    for (int k = 0; k < kAccounts; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString aor = txtAccount[i]->text().trimmed();
        s.WriteSetting(kSip, Key("Account", k), aor);
        s.WriteSetting(kSip, Key("Registrar", k), txtRegistrar[i]->text().trimmed());
        s.WriteSetting(kSip, Key("User", k), txtUser[i]->text().trimmed());
        s.WriteSetting(kSip, Key("Transport", k), cboTransport[i]->currentText());
        // An account taken away takes its password with it; an empty field
        // otherwise keeps the stored one.
        if (aor.isEmpty())
            s.WriteSetting(kSip, Key("Password", k), QString());
        else if (!txtPassword[i]->text().isEmpty())
            s.WriteSetting(kSip, Key("Password", k), txtPassword[i]->text());
    }
    s.endBatch();
    accept();
}

void frmSipAccounts::showPhones()
{
    lstPhones = new QTreeWidget(this);
    lstPhones->setObjectName(QStringLiteral("lstPhones"));
    lstPhones->setRootIsDecorated(false);
    lstPhones->setHeaderLabels({m_core.LoadText(1177), m_core.LoadText(1178), m_core.LoadText(1179),
                                m_core.LoadText(1180), m_core.LoadText(1181)});
    const QDateTime now = m_core.clock.localNow().toUTC();
    for (const PhoneRegistration& r : m_core.hooks.PhoneRegistrations()) {
        // A binding that ran out since the last REGISTER is no longer there.
        const bool live = !r.contact.isEmpty() && r.expiresUtc > now;
        auto* row = new QTreeWidgetItem(lstPhones);
        row->setText(0, r.user);
        row->setText(1, r.name);
        row->setText(2, QString::number(r.line));
        row->setText(3, live ? r.contact : m_core.LoadText(1182));
        row->setText(4, live ? r.expiresUtc.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                             : QString());
    }
    lblPhonesNote = new QLabel(m_core.LoadText(1183), this);
    lblPhonesNote->setObjectName(QStringLiteral("lblPhonesNote"));
    lblPhonesNote->setWordWrap(true);
}
