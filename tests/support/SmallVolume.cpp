#include "SmallVolume.h"

#include <QDir>
#include <QFile>
#include <sys/mount.h>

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

} // namespace quendle::test
