#include "MultimediaSoundPlayer.h"

#include "Support/Log.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace quendle {

void MultimediaSoundPlayer::play(const QString& name)
{
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    if (!QFile::exists(path)) {
        appLog().error(QStringLiteral("no sound named %1").arg(name));
        return;
    }
    auto* cue = new QSoundEffect(&m_cues);
    QObject::connect(cue, &QSoundEffect::playingChanged, cue, [cue] {
        if (!cue->isPlaying())
            cue->deleteLater();
    });
    QObject::connect(cue, &QSoundEffect::statusChanged, cue, [cue] {
        if (cue->status() == QSoundEffect::Ready)
            cue->play();
        else if (cue->status() == QSoundEffect::Error)
            cue->deleteLater();
    });
    cue->setSource(QUrl(QStringLiteral("qrc") + path));
}

} // namespace quendle
