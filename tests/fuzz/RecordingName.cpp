// Recording file names as the recovery of captures reads them from a capture's
// mark.
#include "audio/RecordingName.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RecordingNameParts parts = ParseRecordingName(name);
    if (!parts.valid)
        return 0;
    FUZZ_CHECK(parts.kind == u'A' || parts.kind == u'M' || parts.kind == u'O');
    FUZZ_CHECK(parts.start.isValid());
    static const QRegularExpression copyMark(QStringLiteral("\\(\\d+\\)\\.wav\\z"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (copyMark.match(name).hasMatch())
        return 0;
    // A name taken already gets a copy mark that keeps it a recording name with
    // the same kind, time and number.
    for (int copy : {2, 3, 10000}) {
        const RecordingNameParts distinct = ParseRecordingName(RecordingNameCopy(name, copy));
        FUZZ_CHECK(distinct.valid);
        FUZZ_CHECK(distinct.kind == parts.kind);
        FUZZ_CHECK(distinct.start == parts.start);
        FUZZ_CHECK(distinct.number == parts.number);
        FUZZ_CHECK(distinct.copy == copy);
    }
    return 0;
}
