#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// Where a phone on the local network finds the pages: the address the pages are
// served on when the settings name one (`[Web] Address`), else the computer's
// first IPv4 address that is not its loopback, else "localhost".
QString ComputerAddressForPhones(const QString& configuredAddress,
                                 const QList<QHostAddress>& computerAddresses);
// The same from the addresses of the computer's interfaces that are up.
QString ComputerAddressForPhones(const QString& configuredAddress);
// "https://<address>:<port>/", an IPv6 address in brackets.
QString WebPagesUrl(const QString& address, int port);
