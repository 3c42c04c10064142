#pragma once

#include <QByteArray>
#include <cstdint>

// One byte range of an HTTP Range header (RFC 9110, 14.1.2), as an audio
// element asks while it seeks: "bytes=FIRST-", "bytes=FIRST-LAST" or
// "bytes=-SUFFIX". Several ranges in one header are answered with the whole
// file, as the RFC lets a server do.
struct ByteRange {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::int64_t first = 0;
    std::int64_t last = 0; // inclusive
};

// `header` is the Range header's value (empty when there is none) and `size`
// the length of what is served.
ByteRange ParseByteRange(const QByteArray& header, std::int64_t size);
