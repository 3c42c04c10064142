#include "playback/gui/PlayerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon DrawPlayerIcon(PlayerIcon kind)
{
    QIcon icon;
    // Drawn on a 16-unit grid at every size an icon is asked for on ordinary and
    // high-density screens.
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        p.setPen(Qt::NoPen);
        const QColor ink(0, 0, 96);
        p.setBrush(ink);
        switch (kind) {
        case PlayerIcon::Play: {
            QPainterPath path;
            path.moveTo(4, 2.5);
            path.lineTo(13.5, 8);
            path.lineTo(4, 13.5);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case PlayerIcon::Pause:
            p.drawRect(QRectF(3.5, 2.5, 3.5, 11));
            p.drawRect(QRectF(9, 2.5, 3.5, 11));
            break;
        case PlayerIcon::Stop:
            p.drawRect(QRectF(3, 3, 10, 10));
            break;
        case PlayerIcon::Browse: {
            p.setBrush(QColor(224, 176, 48));
            p.setPen(QPen(ink, 0.8));
            QPainterPath folder;
            folder.moveTo(1.5, 3.5);
            folder.lineTo(6, 3.5);
            folder.lineTo(7.5, 5);
            folder.lineTo(14.5, 5);
            folder.lineTo(14.5, 13.5);
            folder.lineTo(1.5, 13.5);
            folder.closeSubpath();
            p.drawPath(folder);
            break;
        }
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
