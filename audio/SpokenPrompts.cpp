#include "audio/SpokenPrompts.h"

// Until the spoken prompts are generated, every path names a file that is not
// there, so a player says nothing rather than something wrong.

SpokenPrompts::SpokenPrompts(QString dataFolder, int languageBase)
    : m_dataFolder(std::move(dataFolder)), m_languageBase(languageBase)
{
}

QString SpokenPrompts::shippedFolder()
{
    return {};
}

QString SpokenPrompts::sentence(const QString&) const
{
    return {};
}

QStringList SpokenPrompts::newMessageCount(int) const
{
    return {};
}

QStringList SpokenPrompts::messageHeader(int, const QDateTime&, const QString&) const
{
    return {};
}

QString SpokenPrompts::builtInGreeting() const
{
    return {};
}
