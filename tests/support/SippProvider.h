#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <map>

// SIPp as the provider of an account: it answers one call on 127.0.0.1 as a
// scenario of tests/sip/ says (ringing, early audio, an answer or a refusal),
// each key of `replace` in the scenario replaced by its value (the WAVE files
// it streams, how long it waits). Stopped when it goes out of scope.
class SippProvider {
public:
    SippProvider(const QString& folder, const QString& scenario,
                 std::map<QByteArray, QByteArray> replace = {});
    ~SippProvider();
    SippProvider(const SippProvider&) = delete;
    SippProvider& operator=(const SippProvider&) = delete;

    bool start();
    // Where it takes the call.
    std::uint16_t port() const { return m_port; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // True when SIPp ended within `timeoutMs` with its call passed.
    bool waitForSuccess(int timeoutMs);
    QByteArray output();

private:
    QString m_folder;
    QString m_scenario;
    std::map<QByteArray, QByteArray> m_replace;
    std::uint16_t m_port = 0;
    QProcess m_process;
};
