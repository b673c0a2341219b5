#pragma once

#include <QByteArray>
#include <QString>

namespace quendle::test {

// A small tmpfs at a folder, mounted for its lifetime: a disk that fills. Mount it only in a
// mount namespace of the test's own (a rerun under `unshare --mount`), where no other process
// sees it and a crash leaves nothing mounted behind.
class SmallVolume {
public:
    SmallVolume(const QString& path, qint64 bytes);
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    bool isMounted() const { return m_mounted; }
    // Fills what is left of the volume with a file "filler" at its top; true once not one more
    // byte fits.
    bool fill() const;

private:
    QByteArray m_path;
    bool m_mounted = false;
};

} // namespace quendle::test
