#pragma once

#include <QPixmap>
#include <QSize>

// The main window's banner picture, drawn at `size` (logical pixels) for a screen
// of `devicePixelRatio`, so it stays sharp on high-density screens.
QPixmap DrawBanner(QSize size, qreal devicePixelRatio);
