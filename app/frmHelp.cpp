#include "app/frmHelp.h"

#include "base/Core.h"
#include "base/HelpPage.h"
#include "base/ShippedFiles.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

frmHelp::frmHelp(Core& core, const QString& page, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(core.LoadText(1013) + QStringLiteral(" - Parlowin"));
    resize(720, 560);

    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    // Addresses outside the page go to the desktop, which may open nothing; the
    // help's own topics stay in this window.
    txtHelp->setOpenExternalLinks(true);
    txtHelp->setSource(QUrl::fromLocalFile(page));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtHelp);
    layout->addWidget(buttons);
}

frmHelp* ShowHelp(Core& core, QWidget* parent, const std::function<bool(const QUrl&)>& openUrl)
{
    const QString page = shippedfiles::file(HelpPage(core.texts.languageBase()));
    if (page.isEmpty() || (openUrl && openUrl(QUrl::fromLocalFile(page))))
        return nullptr;
    core.LogStatus(core.LoadText(1902) + u' ' + page);
    auto* window = new frmHelp(core, page, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
