#include "core/utils/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace norvel {

namespace {
[[noreturn]] void fail(const char *what, const QString &path, int err)
{
    throw std::runtime_error((QString::fromLatin1(what) + QStringLiteral(" ") + path + QStringLiteral(": ")
                              + QString::fromLocal8Bit(std::strerror(err)))
                                 .toStdString());
}
} // namespace

void AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    const QString twin = path + QStringLiteral(".tmp");
    const QByteArray twinName = QFile::encodeName(twin);
    // O_NOFOLLOW: a link planted at the twin's name is refused, not written through.
    const int fd = ::open(twinName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        fail("Cannot write", path, errno);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(twinName.constData());
            fail("Cannot write", path, err);
        }
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(twinName.constData());
        fail("Cannot sync", path, err);
    }
    ::close(fd);
    // std::rename replaces the target in one step; QFile::rename refuses an existing target.
    if (std::rename(twinName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(twinName.constData());
        fail("Cannot write", path, err);
    }
}

} // namespace norvel
