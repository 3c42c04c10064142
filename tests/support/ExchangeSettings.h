#pragma once

#include "tests/support/TempHome.h"

#include <QByteArray>
#include <cstdint>

// The settings of a program whose one line is the exchange of `account`
// (Listen on 127.0.0.1:`listen`, answering after `rings`), with the first
// `phones` of the house's phones 201 "Kitchen" (password "pw-201") and 202
// "Hall" ("pw-202").
QByteArray ExchangeSettings(const TempHome& home, std::uint16_t listen, int rings,
                            const QByteArray& account, int phones = 2);
