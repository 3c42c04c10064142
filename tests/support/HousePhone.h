#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <cstdint>

// baresip as a phone of the house: it registers as `user` with `password` at
// the program on 127.0.0.1:`registrarPort`, every `regint` seconds, and answers
// calls at once. Stopped when it goes out of scope.
class HousePhone {
public:
    HousePhone(const QString& folder, const QString& user, const QString& password,
               std::uint16_t registrarPort, int regint = 60);
    ~HousePhone();
    HousePhone(const HousePhone&) = delete;
    HousePhone& operator=(const HousePhone&) = delete;

    bool start();
    void stop();
    // What it printed ("200 OK", "403 Forbidden" and the like).
    QByteArray output();
    // True when its output holds `text` within `timeoutMs`.
    bool waitFor(const QByteArray& text, int timeoutMs);
    std::uint16_t sipPort() const { return m_sipPort; }

private:
    bool startOnce();

    QString m_folder, m_user, m_password;
    std::uint16_t m_registrarPort;
    int m_regint;
    std::uint16_t m_sipPort;
    QProcess m_process;
    QByteArray m_output;
};
