/*
 * Moves mails from the outbox to the SMTP server, one after the other. A queued mail is stored
 * first; sendNext then gives the oldest waiting one to a worker thread, which builds the request
 * and transfers it. The outcome returns through the event queue to finished, which either removes
 * the mail and goes on to the next or arms the retry timer. The worker code itself touches none of
 * the flags and counters except the atomic m_abort. Test mails have a thread of their own and
 * bypass the outbox.
 */
#include "messages/Mailer.h"

#include "audio/PhoneAudio.h"
#include "base/Core.h"
#include "base/ResultOr.h"

#include <QMetaObject>

namespace {

// Journal texts.
constexpr int kTextMailsWait = 1800;
constexpr int kTextMailsSent = 1801;
constexpr int kTextTestSubject = 1829;
constexpr int kTextTestBody = 1830;

} // namespace

ResultOr<SmtpRequest> MakeSmtpRequest(const MailSettings& settings, const OutgoingMail& mail,
                                      const QString& recordingCopy)
{
    SmtpRequest r;
    r.server = settings.server;
    r.user = settings.user;
    r.password = settings.password;
    r.from = settings.from;
    r.to = settings.to;
    r.headers = MailHeaders(mail, settings.from, settings.to);
    r.body = mail.body;
    if (!recordingCopy.isEmpty()) {
        ResultOr<PhoneAudio> audio = TranscodeToPhoneAudio(recordingCopy);
        // A recording that cannot be transcoded fails the whole request, so the mail does not go
        // out without its attachment.
        if (!audio)
            return audio.result();
        r.attachment = std::move(audio.value().bytes);
        r.attachmentType = kPhoneAudioMimeType.toLatin1();
        r.attachmentName = mail.attachmentName;
    }
    return r;
}

Mailer::Mailer(Core& core, QString outboxFolder) : m_core(core), m_outbox(std::move(outboxFolder))
{
}

Mailer::~Mailer()
{
    // Set before the joins, so that a transfer under way is told to stop. Both threads use this
    // object and must have ended before its members go; an outcome still in the event queue is
    // dropped with the QObject.
    m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
    if (m_testWorker.joinable())
        m_testWorker.join();
}

Result Mailer::queue(OutgoingMail mail, const QString& recording)
{
    // The result tells only whether the mail was kept, not whether it was sent. While a transfer
    // runs, nothing more is needed: finished goes on to the next mail or arms a retry.
    if (Result r = m_outbox.add(mail, recording); !r)
        return r;
    if (!m_busy) {
        // A new mail is worth a try at once, even between the retries of an outage.
        m_retry.cancel();
        sendNext();
    }
    return {};
}

void Mailer::start()
{
    // Mails an earlier run left: the journal says when they have gone.
    if (!m_outbox.pending().empty())
        m_waited = true;
    if (!m_busy)
        sendNext();
}

// Does not test m_busy itself: queue and start do so first, and finished clears it. A call during
// a transfer would block in startWorker until that transfer ended.
void Mailer::sendNext()
{
    const MailSettings settings = ReadMailSettings(m_core.settings);
    // With mail switched off the outbox stays as it is and no retry is armed; the next queue or
    // start looks again.
    if (!settings.enabled())
        return;
    const std::vector<OutgoingMail> pending = m_outbox.pending();
    if (pending.empty()) {
        // Two mails left by an earlier run and sent now give the text followed by 2. Mails that
        // went without any wait leave no line.
        if (m_waited && m_sentSinceWait > 0)
            m_core.LogStatus(m_core.LoadText(kTextMailsSent) + u' ' +
                             QString::number(m_sentSinceWait));
        m_waited = false;
        m_saidWhy = false;
        m_sentSinceWait = 0;
        return;
    }
    const QString problem = MailSettingsProblem(settings);
    if (!problem.isEmpty()) {
        // Unusable settings take the path of a failed transfer: the mail stays and a retry is
        // armed, which reads the settings afresh and so picks up a correction.
        finished(pending.front(), Result::failure(problem));
        return;
    }
    m_busy = true;
    const OutgoingMail mail = pending.front();
    const QString copy = mail.recordingCopy.isEmpty() ? QString() : m_outbox.copyPath(mail);
    // Copied, like the settings and the mail, so the worker does not read members that may change
    // meanwhile.
    const SmtpLimits bounds = limits;
    startWorker([this, settings, mail, copy, bounds] {
        ResultOr<SmtpRequest> request = MakeSmtpRequest(settings, mail, copy);
        Result result = request ? SendSmtp(request.value(), bounds, m_abort) : request.result();
        QMetaObject::invokeMethod(
            this, [this, mail, result] { finished(mail, result); }, Qt::QueuedConnection);
    });
}

void Mailer::startWorker(std::function<void()> work)
{
    // Assigning to a std::thread that is still joinable ends the program.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread(std::move(work));
}

void Mailer::finished(const OutgoingMail& mail, const Result& result)
{
    if (m_worker.joinable())
        m_worker.join();
    m_busy = false;
    if (result) {
        // Must come before sendNext, which would otherwise find the same mail at the front again.
        m_outbox.remove(mail);
        m_failures = 0;
        ++m_sentSinceWait;
        emit sent(mail.id);
        sendNext();
        return;
    }
    // Cleared when sendNext finds the outbox empty, not by a single success.
    if (!m_saidWhy) {
        m_core.LogStatus(m_core.LoadText(kTextMailsWait) + u' ' + result.error());
        m_saidWhy = true;
    }
    m_waited = true;
    emit failed(result.error());
    scheduleRetry();
}

void Mailer::scheduleRetry()
{
    constexpr int kSteps = static_cast<int>(std::size(kRetryMs));
    // The first failure waits 60,000 ms, the second 120,000 ms, the sixth and later ones 3,600,000
    // ms. A success sets the count back to 0.
    const int delay = kRetryMs[std::min(m_failures, kSteps - 1)];
    ++m_failures;
    m_retry = m_core.clock.singleShot(delay, [this] { sendNext(); });
}

void Mailer::sendTest(const MailSettings& settings, std::function<void(Result)> done)
{
    // This refusal and the next call `done` before sendTest returns; otherwise it runs later, from
    // the event loop.
    if (const QString problem = MailSettingsProblem(settings); !problem.isEmpty()) {
        done(Result::failure(problem));
        return;
    }
    // A second press while the first test still waits for its server gets no
    // second transfer: the window would otherwise wait for the first one.
    if (m_testBusy) {
        done(Result::failure(QStringLiteral("a test mail is already under way")));
        return;
    }
    // With m_testBusy false the earlier test has already posted its outcome, so this join has next
    // to nothing to wait for.
    if (m_testWorker.joinable())
        m_testWorker.join();
    m_testBusy = true;
    OutgoingMail mail;
    mail.id = QStringLiteral("test-") + QString::number(m_core.clock.localNow().toSecsSinceEpoch());
    mail.created = m_core.clock.localNow();
    mail.subject = m_core.LoadText(kTextTestSubject);
    mail.body = m_core.LoadText(kTextTestBody);
    const SmtpLimits bounds = limits;
    m_testWorker = std::thread([this, settings, mail, bounds, done = std::move(done)] {
        ResultOr<SmtpRequest> request = MakeSmtpRequest(settings, mail, {});
        Result result = request ? SendSmtp(request.value(), bounds, m_abort) : request.result();
        QMetaObject::invokeMethod(
            this,
            [this, done, result] {
                // Cleared before `done` runs, so `done` may itself start another test.
                m_testBusy = false;
                done(result);
            },
            Qt::QueuedConnection);
    });
}
