#include "SmallVolume.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quendle::test {

SmallVolume::SmallVolume(const QString& path, qint64 bytes)
    : m_path(QFile::encodeName(path))
{
    QDir().mkpath(path);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_mounted = mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallVolume::~SmallVolume()
{
    if (m_mounted)
        umount2(m_path.constData(), MNT_DETACH);
}

bool SmallVolume::fill() const
{
    const QByteArray filler = m_path + "/filler";
    const int descriptor
        = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const QByteArray block(4096, 'f');
    // A short write takes what was left; the next one then finds the volume full.
    while (::write(descriptor, block.constData(), size_t(block.size())) > 0) { }
    const bool full = errno == ENOSPC;
    ::close(descriptor);
    return full;
}

} // namespace quendle::test
