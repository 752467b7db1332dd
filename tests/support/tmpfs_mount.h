#pragma once

#include <QString>
#include <QTemporaryDir>

namespace norvel::test {

// A small tmpfs of its own, for disks that fill up or turn read-only for real. Mounting needs root (as in
// CI); where it is not allowed, error() says why and the test skips.
class TmpfsMount
{
public:
    explicit TmpfsMount(int sizeKiB);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

    bool setReadOnly(bool readOnly);
    // Writes a filler file until the disk says it is full; returns its path.
    QString fill();

private:
    QTemporaryDir m_dir;
    int m_sizeKiB;
    bool m_mounted = false;
    QString m_error;
};

} // namespace norvel::test

// Skips the calling test when the tmpfs could not be mounted.
#define NORVEL_REQUIRE_TMPFS(mount)                                                                                    \
    do {                                                                                                               \
        if (!(mount).isMounted())                                                                                      \
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (needs root, as in CI): ") + (mount).error())); \
    } while (false)
