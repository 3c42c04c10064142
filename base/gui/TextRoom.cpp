#include "base/gui/TextRoom.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace {

void Widen(QWidget& widget, int width)
{
    widget.setMinimumWidth(std::max(widget.minimumWidth(), width));
}

} // namespace

void MakeRoomForTitle(QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The icon and three buttons, each about two lines of text wide.
    Widen(window, metrics.horizontalAdvance(window.windowTitle()) + 4 * 2 * metrics.height());
}

void MakeRoomForPlaceholder(QLineEdit& field)
{
    // What the frame and the text's margins of two pixels take, as the field's
    // own size hint counts them, and a little air.
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
    const int text = field.fontMetrics().horizontalAdvance(field.placeholderText()) + 2 * 2 + 4;
    const QSize need = field.style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                       QSize(text, field.height()), &field);
    Widen(field, need.width());
}

void MakeRoomForTabs(QTabWidget& tabs)
{
    // Without scroll arrows and without shortening, a tab bar asks for all its
    // tabs, and the window gives them that.
    tabs.tabBar()->setUsesScrollButtons(false);
    tabs.setElideMode(Qt::ElideNone);
}
