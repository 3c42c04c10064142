/*
 * Converts the action for blocked calls between enum and setting text. Reading ignores case and
 * outer spaces, and each word written here reads back as the same action.
 */
#include "rules/BlockAction.h"

BlockAction BlockActionFromText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("message"))
        return BlockAction::Message;
    if (t == QLatin1String("ring"))
        return BlockAction::Ring;
    return BlockAction::HangUp;
}

QString BlockActionText(BlockAction action)
{
    switch (action) {
    case BlockAction::Message:
        return QStringLiteral("message");
    case BlockAction::Ring:
        return QStringLiteral("ring");
    case BlockAction::HangUp:
        break;
    }
    return QStringLiteral("hangup");
}
