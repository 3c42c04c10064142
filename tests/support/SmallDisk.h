#pragma once

#include <QString>

// A small file system of its own (tmpfs) mounted on a folder for one test: a
// disk that fills up after `kilobytes`, or one that refuses every write. Root
// ignores file permissions, so a read-only mount is the one way to make a
// folder that root cannot write. Where mounting is not permitted, mounted() is
// false and the test says it was skipped.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes, bool readOnly = false);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    // Writes one file that takes every byte left.
    void fill();
    // Writes one file that leaves about `kilobytes` free (to a page).
    void fillLeaving(int kilobytes);
    // Removes what fill() or fillLeaving() wrote.
    void free();

private:
    QString m_folder;
    bool m_mounted = false;
};
