/*
 * Ties the application to its desktop entry by name and gives its windows an icon in two sizes.
 */
#include "app/gui/DesktopIdentity.h"

#include <QGuiApplication>
#include <QIcon>

void ApplyDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("parlowin"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/parlowin/parlowin-48.png"));
    icon.addFile(QStringLiteral(":/parlowin/parlowin-128.png"));
    QGuiApplication::setWindowIcon(icon);
}
