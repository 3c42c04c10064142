#include "base/Diagnostic.h"

#include <cstdio>

void WriteDiagnostic(const QString& text)
{
    // One write per line, so lines from several parts never interleave.
    const QByteArray line = "Parlowin: " + text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}
