#pragma once

#include <QByteArray>
#include <QList>

// What a REGISTER asks of its bindings, from its Contact and Expires headers.
// Pure, so whatever bytes a phone (or anyone on the network) sends are read
// here and nowhere else.
struct RegisterContact {
    QByteArray uri;   // what stood between "<" and ">", or the bare address
    int expires = -1; // its "expires" parameter; -1: none
};

struct RegisterContacts {
    bool valid = true; // false: a Contact value or Expires that cannot be read
    bool star = false; // "Contact: *"
    QList<RegisterContact> contacts;
    int expires = -1; // the Expires header; -1: none
};

// `contactValues`: each Contact header's value as it came (one header may hold
// several contacts, comma-separated); `expiresValue`: the Expires header's.
RegisterContacts ParseRegisterContacts(const QList<QByteArray>& contactValues,
                                       const QByteArray& expiresValue);
