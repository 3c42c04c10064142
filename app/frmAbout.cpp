#include "app/frmAbout.h"

#include "base/Core.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QUrlQuery>

namespace {

constexpr int px(int twips)
{
    return twips / 15;
}

// The project's own addresses: reserved example names until the project has a
// site and a mailbox of its own, so no link ever leads a user to a stranger.
const char* const kWebSite = "https://parlowin.example.org/";
const char* const kSupport = "support@parlowin.example.org";

QLabel* link(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

frmAbout::frmAbout(Core& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_core(core)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setMinimumSize(px(5730), px(3885));
    const QString title = QStringLiteral("Parlowin");
    setWindowTitle(core.LoadText(1364) + title);

    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setStyleSheet(QStringLiteral("color: blue; font-size: 20pt; font-weight: bold;"));
    auto* Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(32, 32));
    lblVersion = new QLabel(core.LoadText(1363) + QStringLiteral("%1.%2.%3")
                                                      .arg(PARLOWIN_VERSION_MAJOR)
                                                      .arg(PARLOWIN_VERSION_MINOR)
                                                      .arg(PARLOWIN_VERSION_PATCH),
                            this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    Label5 = new QLabel(core.LoadText(1099), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setWordWrap(true);
    Label3 = link(this, "Label3", core.LoadText(1365) + webSite().toString());
    Label2 = link(this, "Label2", core.LoadText(1366) + QString::fromLatin1(kSupport));
    // Qt's own word for OK, so the button reads in the language Qt's texts are in.
    cmdOK = new QPushButton(QCoreApplication::translate("QPlatformTheme", "OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1, Qt::AlignCenter);
    grid->addWidget(Label5, 2, 0, 1, 2);
    grid->addWidget(Label3, 3, 0, 1, 2);
    grid->addWidget(Label2, 4, 0, 1, 2);
    grid->addWidget(cmdOK, 5, 1, Qt::AlignRight);
    grid->setRowStretch(2, 1);

    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    Label3->installEventFilter(this);
    Label2->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

QUrl frmAbout::webSite()
{
    return QUrl(QString::fromLatin1(kWebSite));
}

QUrl frmAbout::supportMail()
{
    QUrl mail(QStringLiteral("mailto:") + QString::fromLatin1(kSupport));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Help"));
    mail.setQuery(query);
    return mail;
}

void frmAbout::Label3_Click()
{
    openLink(webSite());
}

void frmAbout::Label2_Click()
{
    openLink(supportMail());
}

void frmAbout::openLink(const QUrl& url)
{
    if (!openUrl || !openUrl(url))
        m_core.LogStatus(m_core.LoadText(1903) + u' ' + url.toString());
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label3)
            Label3_Click();
        else if (watched == Label2)
            Label2_Click();
    }
    return QDialog::eventFilter(watched, event);
}
