/*
 * Turns the value of a Range header into the first and last byte to serve. Anything malformed, in
 * another unit or with several ranges falls back to the whole content, while a well-formed range
 * that touches no byte is reported as unsatisfiable.
 */
#include "web/ByteRange.h"

#include <algorithm>

namespace {

// Digits only (no sign, no blanks), and at most 18 of them, so no overflow.
bool readNumber(const QByteArray& text, std::int64_t& value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

ByteRange ParseByteRange(const QByteArray& header, std::int64_t size)
{
    ByteRange whole;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(','))
        return whole;
    const QByteArray rangeSet = value.mid(6).trimmed();
    const qsizetype dash = rangeSet.indexOf('-');
    if (dash < 0)
        return whole;
    const QByteArray from = rangeSet.left(dash).trimmed();
    const QByteArray to = rangeSet.mid(dash + 1).trimmed();
    ByteRange r;
    r.kind = ByteRange::Kind::Part;
    std::int64_t n = 0;
    if (from.isEmpty()) {
        if (!readNumber(to, n))
            return whole;
        if (n == 0 || size == 0)
            return ByteRange{ByteRange::Kind::Unsatisfiable, 0, 0};
        // With a size of 1000, "-200" gives 800 to 999; "-5000" asks for more than there is and is
        // held at 0, giving everything.
        r.first = std::max<std::int64_t>(0, size - n);
        r.last = size - 1;
        return r;
    }
    if (!readNumber(from, r.first))
        return whole;
    // This also catches an empty content, where even first byte 0 lies past the end.
    if (r.first >= size)
        return ByteRange{ByteRange::Kind::Unsatisfiable, 0, 0};
    if (to.isEmpty()) {
        r.last = size - 1;
        return r;
    }
    if (!readNumber(to, n) || n < r.first)
        return whole;
    // An end past the content is cut back: "900-5000" of 1000 bytes gives 900 to 999.
    r.last = std::min(n, size - 1);
    return r;
}
