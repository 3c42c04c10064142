/*
 * Redirects the standard error descriptor to a temporary file, so output that bypasses C stdio is
 * caught too, and puts the saved descriptor back on destruction.
 */
#include "tests/support/StderrCapture.h"

#include <unistd.h>

StderrCapture::StderrCapture()
{
    std::fflush(stderr);
    m_file = std::tmpfile();
    m_saved = ::dup(STDERR_FILENO);
    if (m_file)
        (void)::dup2(::fileno(m_file), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    if (m_saved >= 0) {
        (void)::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    if (m_file)
        std::fclose(m_file);
}

QByteArray StderrCapture::text() const
{
    std::fflush(stderr);
    QByteArray all;
    if (!m_file)
        return all;
    char buf[4096];
    off_t at = 0;
    // pread leaves the file offset shared with the redirected descriptor alone, so later output
    // still lands at the end.
    for (ssize_t n; (n = ::pread(::fileno(m_file), buf, sizeof(buf), at)) > 0; at += n)
        all.append(buf, static_cast<qsizetype>(n));
    return all;
}
