/*
 * Works out the address a phone should open and builds the pages' URL from it. The overload
 * without a list collects the addresses of the running interfaces and leaves the choice to the
 * other one.
 */
#include "web/WebAddress.h"

#include <QNetworkInterface>

QString ComputerAddressForPhones(const QString& configuredAddress,
                                 const QList<QHostAddress>& computerAddresses)
{
    const QString configured = configuredAddress.trimmed();
    // "All addresses" names none a phone could use.
    if (!configured.isEmpty() && QHostAddress(configured) != QHostAddress::AnyIPv4 &&
        QHostAddress(configured) != QHostAddress::AnyIPv6)
        return configured;
    for (const QHostAddress& address : computerAddresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return QStringLiteral("localhost");
}

QString ComputerAddressForPhones(const QString& configuredAddress)
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            addresses << entry.ip();
    }
    return ComputerAddressForPhones(configuredAddress, addresses);
}

QString WebPagesUrl(const QString& address, int port)
{
    const bool ipv6 = QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol;
    return QStringLiteral("https://") + (ipv6 ? u'[' + address + u']' : address) + u':' +
           QString::number(port) + u'/';
}
