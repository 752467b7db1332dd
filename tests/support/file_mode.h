#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace norvel::test {

// The permission bits of a path as `ls -l` shows them (0600, 0700), or -1 when it cannot be read.
inline int fileMode(const QString &path)
{
    struct stat st
    { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Sets the process umask for one scope, so a test sees what a typical desktop session would create.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) { }
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_old;
};

} // namespace norvel::test
