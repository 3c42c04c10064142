/*
 * Sends one mail over SMTP with a libcurl easy handle, blocking until it is done. SendSmtp fills a
 * Transfer with the handle and its lists, and libcurl calls back into that same object while it
 * runs: debug picks up the server's refusals, progress passes on the caller's abort flag. The
 * result is then made from the curl code, the error buffer and the last refusal.
 */
#include "messages/SmtpTransfer.h"

#include "messages/OutgoingMail.h"

#include <curl/curl.h>
#include <mutex>

namespace {

// libcurl's global set-up is not thread-safe: once, before the first transfer.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Everything one transfer owns, released in one place.
struct Transfer {
    // Null until made, so the destructor also works after an early return: libcurl's free
    // functions accept null.
    CURL* curl = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    curl_slist* attachmentHeaders = nullptr;
    // Borrowed from the caller, and set before the transfer starts because progress reads it
    // without a null check.
    const std::atomic<bool>* abort = nullptr;
    // The server's replies as they come; the last one that refuses is the reason.
    QByteArray lastRefusal;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        // libcurl does not copy the lists set as options, so they are freed here and not right
        // after being set. The members outlive this body, so a callback during the clean-up still
        // finds them.
        curl_slist_free_all(attachmentHeaders);
        curl_slist_free_all(recipients);
        curl_slist_free_all(headers);
        curl_mime_free(mime);
        curl_easy_cleanup(curl);
    }

    // Only what the server sends is looked at: what we send holds the password.
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        if (type != CURLINFO_HEADER_IN)
            return 0;
        auto* t = static_cast<Transfer*>(self);
        // The data has no terminating zero, hence the size. Of a refusal in several lines
        // ("550-...", "550 ...") the last one stays.
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
        // A refusal the server took back (EHLO refused, HELO taken) is no reason.
        if (line.startsWith('4') || line.startsWith('5'))
            t->lastRefusal = line;
        else if (line.startsWith('2') || line.startsWith('3'))
            t->lastRefusal.clear();
        return 0;
    }
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // Anything but 0 makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, which SendSmtp
        // reports as "stopped".
        return static_cast<Transfer*>(self)->abort->load() ? 1 : 0;
    }
};

curl_slist* Append(curl_slist* list, const QByteArray& item)
{
    // libcurl copies the text, so a temporary may be passed; the returned head must replace the
    // caller's.
    return curl_slist_append(list, item.constData());
}

QByteArray AngleAddress(const QString& address)
{
    // "Name <a@b>" gives its address; a bare address is put in brackets.
    const qsizetype open = address.lastIndexOf(u'<');
    // The brackets are kept: "Ann <a@b>" gives "<a@b>", and a bare "a@b" gives the same.
    if (open >= 0 && address.endsWith(u'>'))
        return address.mid(open).toUtf8();
    return "<" + address.trimmed().toUtf8() + ">";
}

} // namespace

Result SendSmtp(const SmtpRequest& request, const SmtpLimits& limits,
                const std::atomic<bool>& abort)
{
    InitCurlOnce();
    Transfer t;
    t.abort = &abort;
    t.curl = curl_easy_init();
    if (!t.curl)
        return Result::failure(QStringLiteral("libcurl could not start"));
    CURL* c = t.curl;
    const QByteArray url = request.server.toUtf8();
    const QByteArray from = AngleAddress(request.from);
    const QByteArray user = request.user.toUtf8();
    QByteArray password = request.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    for (const QString& to : request.to)
        t.recipients = Append(t.recipients, AngleAddress(to));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, t.recipients);
    // Without a user no credentials are set, for servers that take mail without a login.
    if (!request.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // smtps:// is TLS from the start; smtp:// upgrades whenever the server offers it.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // No signals for timeouts: they would concern the whole process, while this runs on a worker
    // thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // This option takes whole seconds, so the limit is rounded up: 30000 ms gives 30, 1500 ms
    // gives 2, and 500 ms gives 1 instead of 0.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>((limits.reply.count() + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
    // The debug callback is called only in verbose mode, and takes the place of libcurl's own
    // output to stderr.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Transfer::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
    // Without this libcurl never calls progress, and the abort flag would go unseen.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    for (const QByteArray& h : request.headers)
        t.headers = Append(t.headers, h);
    // With a MIME body over SMTP these become the header lines of the mail itself.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, t.headers);

    t.mime = curl_mime_init(c);
    curl_mimepart* text = curl_mime_addpart(t.mime);
    const QByteArray body = request.body.toUtf8();
    // The length is given, so a zero character does not end the text early; libcurl keeps its own
    // copy.
    curl_mime_data(text, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    if (!request.attachment.isEmpty()) {
        curl_mimepart* file = curl_mime_addpart(t.mime);
        curl_mime_data(file, request.attachment.constData(),
                       static_cast<size_t>(request.attachment.size()));
        curl_mime_type(file, request.attachmentType.constData());
        curl_mime_encoder(file, "base64");
        t.attachmentHeaders =
            Append(t.attachmentHeaders, AttachmentDisposition(request.attachmentName));
        // 0 leaves the list ours, to be freed by the destructor.
        curl_mime_headers(file, t.attachmentHeaders, 0);
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, t.mime);

    const CURLcode rc = curl_easy_perform(c);
    password.fill('\0');
    if (rc == CURLE_OK)
        return {};
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return Result::failure(QStringLiteral("stopped"));
    // The buffer stays empty for some errors; the general text of the code stands in then.
    QString why = QString::fromUtf8(t.error[0] ? t.error : curl_easy_strerror(rc));
    if (!t.lastRefusal.isEmpty())
        why = QString::fromUtf8(t.lastRefusal) + QStringLiteral(" (") + why + u')';
    return Result::failure(why);
}
