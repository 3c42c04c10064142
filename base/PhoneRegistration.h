#pragma once

#include <QDateTime>
#include <QString>

// One row of what the windows show of the house's phones: a phone of
// "SipPhones" with one of its live bindings, or with none (not registered).
struct PhoneRegistration {
    int index = -1; // n of its "SipPhones" keys
    QString user;
    QString name;
    int line = -1;
    QString contact; // empty: not registered
    QString source;  // the address its REGISTER came from
    QDateTime expiresUtc;
};
