#pragma once

#include <QString>

// A small tmpfs mounted by the test on a folder of its own, to see what the program does when the
// disk fills up or turns read-only under it. Mounting needs root (or the capability); where it is
// refused, available() is false and reason() says why, for the test's QSKIP.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes = 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_path; }

    // Fills what is free with a filler file, then frees pages of it again: 0 leaves the disk full,
    // 1 leaves one page, where a buffered writer gets its first block out and fails on the next.
    bool fill(int freePages = 0);
    // Removes the filler.
    void drain();
    bool setReadOnly(bool readOnly);

private:
    QString m_base, m_path, m_reason;
    bool m_mounted = false;
};
