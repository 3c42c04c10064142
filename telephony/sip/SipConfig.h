#pragma once

#include "base/SettingsStore.h"
#include "telephony/sip/FloodGuard.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The SIP accounts of the settings section "Sip": where the program takes SIP
// ("Listen", all addresses on 5060 unless set) and, for k from 0 to 3,
// "Account<k>" (the address of record, sip:user@domain), "Registrar<k>"
// (sip:host[:port]; without it the account registers nowhere and takes calls
// sent straight to Listen), "User<k>" and "Password<k>" (digest
// authentication), "Transport<k>" (udp, tcp or tls; udp by default) and
// "Exchange<k>" (1: the account's line is the exchange of the house's phones).
struct SipAccount {
    int index = 0; // k of its keys
    QString aor;   // sip:user@domain
    QString user;  // the user part of the address of record
    QString domain;
    QString registrar; // empty: registers nowhere
    QString authUser;  // empty: the user part of the address of record
    QString password;
    QString transport = QStringLiteral("udp");
    bool exchange = false;
};

// A phone of the house registered at the program, from section "SipPhones":
// "User<n>", "Password<n>", "Line<n>" (the line index of the account it
// belongs to) and "Name<n>" (shown in the journal), n from 0 to 15.
struct SipPhone {
    int index = 0; // n of its keys
    QString user;
    QString password;
    int line = -1;
    QString name; // empty: the user
};

constexpr int kMaxSipPhones = 16;

struct SipConfig {
    QString listenHost = QStringLiteral("0.0.0.0");
    std::uint16_t listenPort = 5060;
    std::vector<SipAccount> accounts; // in account order, only those with an address
    // Where the house's phones register ("PhoneListen" of "Sip"); unset, they
    // register at Listen.
    bool phoneListenSet = false;
    QString phoneListenHost;
    std::uint16_t phoneListenPort = 0;
    std::vector<SipPhone> phones; // in phone order, only those with a user and a line
    // The program's line index of the first account: the voice modems come
    // first, so a phone's Line names the program's line, not the account.
    int firstLine = 0;
    // "AnyNetwork" of "SipPhones" (1: phones may register from any address, not
    // only from the house's own networks).
    bool phonesAnyNetwork = false;
    // How long a phone's binding may last, in seconds, and how the registrar
    // slows down a guesser. Not settings; tests shorten them.
    int phoneMinExpires = 60;
    int phoneMaxExpires = 3600;
    FloodLimits phoneFloodLimits;
    // Where the phones' bindings are kept across a restart of the program (a
    // data file, PhoneBindings.txt). Not a setting; empty: kept in memory only.
    QString phoneBindingsFile;
    // How often a line registered over UDP tells its registrar it is still there
    // (an empty datagram line), so that a NAT router keeps the way in open
    // between registrations. Not a setting; tests shorten it.
    int keepAliveMs = 25000;
    // Settings that could not be used, one line each (never holding a password).
    QStringList problems;
};

constexpr int kMaxSipAccounts = 4;

SipConfig SipConfigFromSettings(const SettingsFileContent& content);

// "sip:user@domain" (an optional "<" ">" and parameters allowed): the user and
// the domain, both non-empty, or false.
bool SplitAddressOfRecord(const QString& aor, QString& user, QString& domain);

// "<address>:<port>", "<address>", ":<port>" or "[v6]:port": false when the
// port is not a number up to 65535 (0: any free port, which tests use).
bool SplitListen(const QString& text, QString& host, std::uint16_t& port);
