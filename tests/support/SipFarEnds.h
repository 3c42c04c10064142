#pragma once

#include "tests/support/FreePort.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The real programs around a SIP line in the whole-program tests, each on
// 127.0.0.1 and stopped when it goes out of scope.

// kamailio as the registrar (tests/sip/kamailio.cfg, or the configuration of
// tests/sip/ that `config` names), in the foreground.
class Registrar {
public:
    // On `port`, or a free one when 0 (a restarted registrar takes the port
    // of the one before); port() says where it listens once started.
    // Registrations last 20 s, so the tests see a refresh soon, unless
    // `expiresSeconds` says otherwise (a provider's are minutes).
    explicit Registrar(const QString& folder, std::uint16_t port = 0, int expiresSeconds = 0,
                       const QString& config = QStringLiteral("kamailio.cfg"));
    ~Registrar();
    bool start();
    void stop();
    std::uint16_t port() const { return m_port; }
    QString uri() const { return QStringLiteral("sip:127.0.0.1:%1").arg(m_port); }
    QByteArray output();
    // A command on its control socket (kamcmd), as {"pv.shvSet", "refuse",
    // "int", "1"}; true when it was done. Only where the configuration loads
    // the control module.
    bool command(const QStringList& arguments);

private:
    bool startOnce();

    QString m_folder;
    std::uint16_t m_port;
    bool m_portGiven;
    int m_expiresSeconds;
    QString m_config;
    QProcess m_process;
    QByteArray m_output;
};

// A mu-law RIFF WAVE file of `pcm` (8 kHz mono), as SIPp streams it into a call.
bool WriteMuLawWave(const QString& path, const std::vector<std::int16_t>& pcm);

// SIPp running one call of a scenario of tests/sip/ against `target`, with
// MESSAGE_WAV in the scenario replaced by `messageWav`.
class SippCall {
public:
    SippCall(const QString& folder, const QString& scenario, const QString& target,
             const QString& service, const QString& messageWav = {});
    ~SippCall();
    bool start();
    // True when SIPp ended within `timeoutMs` with every call passed.
    bool waitForSuccess(int timeoutMs);
    QByteArray output();

private:
    QString m_folder;
    QString m_scenario;
    QString m_target;
    QString m_service;
    QString m_messageWav;
    QProcess m_process;
};

// baresip as the phone of a person calling or being called: it speaks the WAVE
// file `speech` into each call and hangs up when it ends, keeps what it heard
// of each call in `folder` (heardFiles(), oldest first), answers calls at once,
// and takes keys as a person types them (its UDP console: "/dial <uri>\n", a
// digit during a call sends it as a telephone event, "b" hangs up).
// A baresip phone of the house registers as its user at the program's `port`
// (or a party outside at the provider's) with `password`, asking for bindings
// of `registerSeconds`, and rings without answering when `manualAnswer`.
// Outside the class, so a default argument can make one before the class is
// complete.
struct BaresipHouse {
    std::uint16_t port = 0; // 0: no phone of the house, registers nowhere
    QString password;
    bool manualAnswer = false;
    int registerSeconds = 60;
};

class BaresipPhone {
public:
    using House = BaresipHouse;
    BaresipPhone(const QString& folder, const QString& speech, const QString& user,
                 House house = {});
    ~BaresipPhone();
    bool start();
    void type(const QByteArray& keys);
    void dial(const QString& uri) { type("/dial " + uri.toUtf8() + "\n"); }
    QStringList heardFiles() const;
    // What it printed: "Call established", "terminated" and the like.
    QByteArray output();
    std::uint16_t sipPort() const { return m_sipPort; }
    qint64 processId() const { return m_process.processId(); }

private:
    bool startOnce();

    QString m_folder;
    QString m_speech;
    QString m_user;
    House m_house;
    std::uint16_t m_sipPort;
    std::uint16_t m_consolePort;
    QProcess m_process;
    QByteArray m_output;
};
