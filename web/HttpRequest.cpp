/*
 * Cuts a growing byte buffer into HTTP requests. status() first looks for a complete head, which
 * readHead() parses and removes from the buffer, then waits until the announced body has arrived;
 * take() hands the request out and resets the reader for the next one. A fault is remembered, and
 * from then on status() returns it without looking at the bytes.
 */
#include "web/HttpRequest.h"

namespace {

// Compares whole comma-separated items, so "keep-alive, Close" contains "close" but "closed" does
// not.
bool hasToken(const QByteArray& list, const QByteArray& token)
{
    for (const QByteArray& item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A field name: visible ASCII but no separator.
bool isToken(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name)
        if (c <= 0x20 || c >= 0x7f || QByteArrayView("\"(),/:;<=>?@[\\]{}").contains(c))
            return false;
    return true;
}

// The limit of 15 digits keeps the later toLongLong() from overflowing.
bool isDigits(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 15)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// An absent field and one with an empty value both come back empty.
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpRequest::keepsConnection() const
{
    return minorVersion >= 1 && !hasToken(header("connection"), "close");
}

HttpRequestReader::Status HttpRequestReader::status()
{
    if (m_fault != Status::Nothing)
        return m_fault;
    if (!m_haveHead) {
        // Blank lines before a request are allowed and passed over.
        qsizetype blank = 0;
        while (blank < m_bytes.size() && (m_bytes[blank] == '\r' || m_bytes[blank] == '\n'))
            ++blank;
        // Removed for good, so a buffer of nothing but line ends reports Nothing rather than
        // Partial.
        m_bytes.remove(0, blank);
        if (m_bytes.isEmpty())
            return Status::Nothing;
        const Status head = readHead();
        if (head != Status::Whole)
            return head;
    }
    // Once the head is parsed, later calls come straight here and do not parse it again.
    return m_bytes.size() >= m_bodyLength ? Status::Whole : Status::Partial;
}

HttpRequestReader::Status HttpRequestReader::readHead()
{
    // The head ends at an empty line, CRLF or a bare LF.
    const qsizetype crlf = m_bytes.indexOf("\n\r\n");
    const qsizetype lf = m_bytes.indexOf("\n\n");
    // Takes whichever blank line comes first; if one form is missing (-1) the other is used. The
    // index is that of the LF ending the last header line.
    qsizetype end = crlf < 0 ? lf : (lf < 0 ? crlf : std::min(crlf, lf));
    if (end < 0)
        return m_bytes.size() > kMaxHeadBytes ? (m_fault = Status::HeadTooLarge) : Status::Partial;
    // Steps over LF LF or LF CR LF. For "GET / HTTP/1.1\r\n\r\n" the end is 15 and the head takes
    // 18 bytes.
    const qsizetype afterHead = end + (end == lf ? 2 : 3);
    if (afterHead > kMaxHeadBytes)
        return m_fault = Status::HeadTooLarge;

    // The cut falls before the final LF, so the last line may still carry its CR, which the loop
    // below chops like the others.
    QList<QByteArray> lines = m_bytes.left(end).split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty() ||
        !isToken(requestLine[0]))
        return m_fault = Status::Bad;
    HttpRequest r;
    r.method = requestLine[0];
    r.target = requestLine[1];
    if (requestLine[2] == "HTTP/1.1")
        r.minorVersion = 1;
    else if (requestLine[2] == "HTTP/1.0")
        r.minorVersion = 0;
    else
        return m_fault = Status::Bad;

    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // A name followed at once by its colon; folded lines are refused.
        if (colon <= 0 || !isToken(line.left(colon)))
            return m_fault = Status::Bad;
        r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    if (!r.header("transfer-encoding").isEmpty())
        return m_fault = Status::Unsupported;
    // Every Content-Length must agree: two lengths are one request read two ways.
    QByteArray length;
    for (const auto& [name, value] : r.headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        // Lengths are compared as text, so "5" and "05" count as different. An empty value is
        // refused here, which lets an empty `length` after the loop mean that there was no such
        // field.
        if (!isDigits(value) || (!length.isEmpty() && value != length))
            return m_fault = Status::Bad;
        length = value;
    }
    m_bodyLength = length.isEmpty() ? 0 : length.toLongLong();
    // Stored only after every check has passed, so a refused head leaves no half-filled request
    // behind.
    m_request = std::move(r);
    m_haveHead = true;
    m_bytes.remove(0, afterHead);
    return Status::Whole;
}

HttpRequest HttpRequestReader::take()
{
    // Asks status() itself, so a call made too early returns a default request and consumes no
    // body bytes.
    if (status() != Status::Whole)
        return {};
    HttpRequest r = std::move(m_request);
    r.body = m_bytes.left(m_bodyLength);
    m_bytes.remove(0, m_bodyLength);
    m_request = {};
    m_haveHead = false;
    m_bodyLength = 0;
    return r;
}
