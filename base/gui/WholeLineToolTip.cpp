#include "base/gui/WholeLineToolTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QListWidget>
#include <QStyle>
#include <QToolTip>

namespace {

class WholeLineToolTip final : public QObject {
public:
    explicit WholeLineToolTip(QListWidget& list) : QObject(&list), m_list(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The list is not asked before it is a tool tip: the events of its own
        // destruction pass here too.
        if (event->type() != QEvent::ToolTip || watched != m_list.viewport())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QListWidgetItem* item = m_list.itemAt(help->pos());
        if (!item)
            return false;
        // An item's rectangle is as wide as its text; the viewport shows part of it.
        const QRect shown = m_list.visualItemRect(item) & m_list.viewport()->rect();
        const int margin =
            m_list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_list) + 1;
        const int textRight = m_list.visualItemRect(item).left() + margin +
                              m_list.fontMetrics().horizontalAdvance(item->text());
        if (textRight <= shown.right() - 2)
            return false;
        QToolTip::showText(help->globalPos(), item->text(), &m_list);
        return true;
    }

private:
    QListWidget& m_list;
};

} // namespace

void ShowCutLinesWhole(QListWidget& list)
{
    list.viewport()->installEventFilter(new WholeLineToolTip(list));
}
