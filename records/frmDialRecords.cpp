/*
 * Builds two lists of numbers side by side, each in a frame with one button that picks and one
 * that blocks. The constructor reads the settings once, so later changes to them do not reach an
 * open window. Both ways of picking run through choose(), which stores the number before accepting
 * the dialog. Blocking hands the number to a hook of Core and does not close the dialog itself.
 */
#include "records/frmDialRecords.h"

#include "base/Core.h"
#include "base/SettingsStore.h"
#include "records/NumberRecords.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmDialRecords::frmDialRecords(Core& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDialRecords"));
    setWindowTitle(core.LoadText(1096));
    setModal(true);
    // Takes the list and button members by reference and assigns them, so both frames share one
    // construction and one wiring.
    const auto makeFrame = [this, &core](const char* name, int title, QListWidget*& list,
                                         QPushButton*& button, const char* listName,
                                         const char* buttonName, const QString& section) {
        auto* frame = new QGroupBox(core.LoadText(title), this);
        frame->setObjectName(QLatin1String(name));
        list = new QListWidget(frame);
        list->setObjectName(QLatin1String(listName));
        // Plain text items: a number from the settings is shown, never interpreted.
        list->addItems(ReadNumberRecords(core.settings, section));
        button = new QPushButton(core.LoadText(1093), frame);
        button->setObjectName(QLatin1String(buttonName));
        // A push button in a QDialog is auto-default unless told otherwise, and Enter could then
        // press it.
        button->setAutoDefault(false);
        auto* block = new QPushButton(core.LoadText(1927), frame);
        block->setObjectName(QLatin1String(buttonName) + QStringLiteral("Block"));
        block->setAutoDefault(false);
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(list);
        layout->addWidget(button);
        layout->addWidget(block);
        // The slots outlive this call, so they capture a copy of the pointer, not the reference
        // parameter.
        QListWidget* l = list;
        connect(block, &QPushButton::clicked, this, [&core, l] {
            if (l->currentItem() && l->currentItem()->isSelected())
                core.hooks.BlockCaller(l->currentItem()->text());
        });
        connect(button, &QPushButton::clicked, this, [this, l] { choose(l); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, l] { choose(l); });
        return frame;
    };
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(
        makeFrame("fraDial", 1097, lstMade, cmdMade, "lstMade", "cmdMade", QStringLiteral("Made")));
    layout->addWidget(makeFrame("fraReceived", 1098, lstReceived, cmdReceived, "lstReceived",
                                "cmdReceived", QStringLiteral("Received")));
    resize(420, 330);
}

frmDialRecords::~frmDialRecords() = default;

void frmDialRecords::choose(QListWidget* list)
{
    // An item can be current without being selected; only a highlighted one counts.
    if (!list->currentItem() || !list->currentItem()->isSelected())
        return;
    m_chosen = list->currentItem()->text();
    accept();
}
