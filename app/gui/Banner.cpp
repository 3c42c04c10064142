/*
 * Paints a gradient, a tilted handset and two lines of text into a pixmap. Positions and font
 * sizes are fractions of the height, so the picture scales with it; extra width only lengthens the
 * gradient and the text boxes.
 */
#include "app/gui/Banner.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap DrawBanner(QSize size, qreal devicePixelRatio)
{
    // A 400 by 60 banner at ratio 2 gets 800 by 120 real pixels. With the ratio set before the
    // painter starts, the drawing below stays in logical pixels.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    QLinearGradient sky(all.topLeft(), all.topRight());
    sky.setColorAt(0, QColor(0, 0, 64));
    sky.setColorAt(1, QColor(40, 80, 160));
    p.fillRect(all, sky);

    // A handset beside the name, in the banner's height.
    const qreal h = all.height();
    // Saved so that the shift and tilt end with the handset and leave the text level.
    p.save();
    p.translate(h * 0.55, h * 0.5);
    p.rotate(-30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 64));
    QPainterPath handset;
    handset.addRoundedRect(QRectF(-h * 0.32, -h * 0.07, h * 0.64, h * 0.14), h * 0.05, h * 0.05);
    handset.addRoundedRect(QRectF(-h * 0.36, -h * 0.05, h * 0.16, h * 0.22), h * 0.05, h * 0.05);
    handset.addRoundedRect(QRectF(h * 0.20, -h * 0.05, h * 0.16, h * 0.22), h * 0.05, h * 0.05);
    p.drawPath(handset.simplified());
    p.restore();

    QFont title(QStringLiteral("DejaVu Sans"));
    // Cut to whole pixels: a height of 60 gives 25.
    title.setPixelSize(static_cast<int>(h * 0.42));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    const QRectF text(h * 1.1, 0, all.width() - h * 1.2, h * 0.62);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Parlowin"));
    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(static_cast<int>(h * 0.2));
    p.setFont(line);
    p.setPen(QColor(200, 215, 255));
    p.drawText(QRectF(h * 1.12, h * 0.64, all.width() - h * 1.2, h * 0.3),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Phone Recorder & Answering Machine"));
    p.end();
    return pixmap;
}
