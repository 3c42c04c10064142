#pragma once

#include <QByteArray>
#include <cstdio>

// Standard error of this process, written to a file while the object lives:
// for counting what a part prints there, libraries included.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // All written so far.
    QByteArray text() const;

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};
