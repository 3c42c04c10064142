#pragma once

#include "base/Clock.h"
#include "base/ResultOr.h"
#include "messages/MailSettings.h"
#include "messages/Outbox.h"
#include "messages/SmtpTransfer.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

struct Core;

// Sends the outbox's mails, one at a time, on a worker thread: the transcoding
// and the whole SMTP conversation happen there, so neither the windows nor the
// lines ever wait for a mail server. The settings are read again at each try.
// A mail the server did not take stays in the outbox and is tried again at
// growing intervals on the program's clock, and at every start. The journal
// says once per outage why mails wait (the server's own reply) and, when they
// have gone, how many went.
class Mailer : public QObject {
    Q_OBJECT
public:
    Mailer(Core& core, QString outboxFolder);
    ~Mailer() override;

    // Keeps `mail` (with its own copy of `recording`) and sends it as soon as it can.
    Result queue(OutgoingMail mail, const QString& recording);
    // Start-up: what waits from an earlier run goes now.
    void start();
    // Setup's "Send a test mail": sends one mail with `settings` (not kept in
    // the outbox); `done` runs on the UI thread with the outcome.
    void sendTest(const MailSettings& settings, std::function<void(Result)> done);

    bool busy() const { return m_busy; }
    std::size_t waiting() const { return m_outbox.pending().size(); }
    const Outbox& outbox() const { return m_outbox; }

    // Time-outs of each transfer; tests shorten them.
    SmtpLimits limits;
    // The waits between tries after the first, second, ... failure (the last repeats).
    static constexpr int kRetryMs[] = {60'000, 120'000, 300'000, 600'000, 1'800'000, 3'600'000};

signals:
    // A mail went to the server (its outbox id); the outbox no longer holds it.
    void sent(const QString& id);
    // A try ended without sending; `why` as the journal says it.
    void failed(const QString& why);

private:
    void sendNext();
    void finished(const OutgoingMail& mail, const Result& result);
    void scheduleRetry();
    void startWorker(std::function<void()> work);

    Core& m_core;
    Outbox m_outbox;
    std::thread m_worker;
    std::thread m_testWorker;
    std::atomic<bool> m_abort{false};
    bool m_busy = false;
    bool m_testBusy = false;
    bool m_saidWhy = false; // the journal has said why mails wait, this outage
    bool m_waited = false;  // mails waited: the journal says when they have gone
    int m_sentSinceWait = 0;
    int m_failures = 0;
    OneShot m_retry;
};

// The transfer a mail makes with `settings`: headers, body and the recording
// transcoded for phones (done here, on the calling thread).
ResultOr<SmtpRequest> MakeSmtpRequest(const MailSettings& settings, const OutgoingMail& mail,
                                      const QString& recordingCopy);
