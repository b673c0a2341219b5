/*
 * Plays a named cue from the program's resources: play asks effect for it, which returns the kept
 * copy or loads one, and a null answer plays nothing.
 */
#include "MultimediaSoundPlayer.h"

#include "Support/Log.h"

#include <QFile>
#include <QUrl>

namespace quendle {

void MultimediaSoundPlayer::play(const QString& name)
{
    if (QSoundEffect* cue = effect(name))
        cue->play();
}

QSoundEffect* MultimediaSoundPlayer::effect(const QString& name)
{
    if (auto found = m_effects.constFind(name); found != m_effects.constEnd())
        return found->get();
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    // A missing cue is not remembered, so each request for it looks and logs again.
    if (!QFile::exists(path)) {
        appLog().error(QStringLiteral("no sound named %1").arg(name));
        return nullptr;
    }
    auto cue = std::make_shared<QSoundEffect>();
    // QFile takes ":/sounds/Tink.wav", but a QUrl needs the scheme: "qrc:/sounds/Tink.wav".
    cue->setSource(QUrl(QStringLiteral("qrc") + path));
    m_effects.insert(name, cue);
    return cue.get();
}

} // namespace quendle
