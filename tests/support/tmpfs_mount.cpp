/*
 * Mounts a size-limited tmpfs over its own temporary directory. A test can then remount it
 * read-only or writable and fill it to the last byte, and destruction detaches it.
 */
#include "tmpfs_mount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace norvel::test {

namespace {

QByteArray options(int sizeKiB)
{
    // The size is in KiB, so 64 gives "size=64k,mode=0755". Mount and remount both use it, so a
    // remount keeps the same limit.
    return "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
}

} // namespace

TmpfsMount::TmpfsMount(int sizeKiB) : m_sizeKiB(sizeKiB)
{
    // m_dir is declared before the other members, so the directory exists before the mount targets
    // it.
    const QByteArray where = QFile::encodeName(m_dir.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options(sizeKiB).constData()) == 0)
        m_mounted = true;
    else
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

TmpfsMount::~TmpfsMount()
{
    // MNT_DETACH unmounts even while files there are still open; m_dir's own destructor then
    // removes the directory.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool TmpfsMount::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", flags, options(m_sizeKiB).constData())
        == 0;
}

QString TmpfsMount::fill()
{
    const QString path = m_dir.path() + QStringLiteral("/filler");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // When the file cannot be created, the path is still returned with nothing written.
    if (fd < 0)
        return path;
    const QByteArray block(4096, 'f');
    // Whole 4096-byte blocks go in until a write fails or writes nothing; a short write still
    // counts as progress and the loop goes on.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    // The last partial block too.
    while (::write(fd, block.constData(), 1) > 0) { }
    ::close(fd);
    return path;
}

} // namespace norvel::test
