/*
 * Shows the ring rules as a list and lets the user add or delete one. The window owns the
 * RingRuleEditor, which holds the list and writes the file; the widget is just a copy that
 * showList renews after a change. Rows and editor entries share their order, so a row number names
 * the entry to delete.
 */
#include "rules/frmSetRings.h"

#include "base/gui/TextRoom.h"
#include "rules/frmSetTime.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmSetRings::frmSetRings(const QString& ringsPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_editor(ringsPath)
{
    setObjectName(QStringLiteral("frmSetRings"));
    setWindowTitle(QStringLiteral("Set Answer Rings Rule Entry"));
    setModal(true);
    MakeRoomForTitle(*this);

    auto* root = new QVBoxLayout(this);
    m_lstRingEntry = new QListWidget;
    m_lstRingEntry->setObjectName(QStringLiteral("lstRingEntry"));
    root->addWidget(m_lstRingEntry);
    auto* buttons = new QHBoxLayout;
    // Returns the button so that it can be connected at once. The buttons get their parent when
    // their layout joins the root layout below.
    const auto addButton = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text));
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(addButton("cmdAddEntry", "Add"), &QPushButton::clicked, this,
            &frmSetRings::cmdAddEntry_Click);
    connect(addButton("cmdDeleteEntry", "Delete"), &QPushButton::clicked, this,
            &frmSetRings::cmdDeleteEntry_Click);
    connect(addButton("Command2", "Exit"), &QPushButton::clicked, this, &QDialog::accept);
    root->addLayout(buttons);

    m_editor.ListRingRules();
    showList();
}

void frmSetRings::showList()
{
    m_lstRingEntry->clear();
    m_lstRingEntry->addItems(m_editor.lstRingEntry());
}

void frmSetRings::cmdAddEntry_Click()
{
    // The child window works on the same editor, so after an accepted rule a redraw is enough.
    frmSetTime setTime(m_editor, this);
    if (setTime.exec() == QDialog::Accepted)
        showList();
}

void frmSetRings::cmdDeleteEntry_Click()
{
    const QList<QListWidgetItem*> selected = m_lstRingEntry->selectedItems();
    if (selected.isEmpty())
        return;
    // A rewrite that failed has shown its message; the list stays as it was.
    (void)m_editor.cmdDeleteEntry(m_lstRingEntry->row(selected.first()));
    // Redrawn whatever the outcome, because the editor may have read the file again before
    // deleting.
    showList();
}
