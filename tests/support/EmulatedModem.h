#pragma once

#include "tests/support/SpinUntil.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// One parlowin-modem-emu process: a voice modem on a pseudo-terminal whose link
// is port(). Orders go to its standard input; what it logs (commands received,
// rings, "heard <n>"...) is kept line by line.
class EmulatedModem {
public:
    // `executable`: the emulator; `args`: its options beyond --link.
    EmulatedModem(const QString& executable, const QStringList& args = {});
    ~EmulatedModem();
    EmulatedModem(const EmulatedModem&) = delete;
    EmulatedModem& operator=(const EmulatedModem&) = delete;

    bool started() const { return m_ready; }
    QString port() const { return m_link; }
    QString heardFile() const { return m_dir.path() + QStringLiteral("/heard.wav"); }
    void order(const QByteArray& line);
    // Every line logged so far.
    QStringList log();
    // Runs the event loop until a logged line starts with `prefix` (counting
    // from line `from`), up to `timeoutMs`; the index of that line or -1.
    int waitForLog(const QString& prefix, int timeoutMs, int from = 0);

private:
    void read();

    QTemporaryDir m_dir;
    QString m_link;
    QProcess m_process;
    QStringList m_log;
    QByteArray m_partial;
    bool m_ready = false;
};
