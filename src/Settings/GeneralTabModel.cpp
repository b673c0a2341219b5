#include "GeneralTabModel.h"

#include "Platform/LoginItem/XdgAutostartLoginItem.h"
#include "Preferences/Preferences.h"

namespace quendle {

// Reads the preferences without writing them back or signalling. The login state stays false until
// load() asks the login item.
GeneralTabModel::GeneralTabModel(std::shared_ptr<LoginItem> loginItem, QObject* parent)
    : QObject(parent)
    , m_loginItem(loginItem ? std::move(loginItem) : std::make_shared<XdgAutostartLoginItem>())
    , m_spokenLanguages(Preferences::spokenLanguages())
    , m_hudPosition(Preferences::hudPosition())
    , m_playsSounds(Preferences::playsSounds())
    , m_doubleTapWindow(Preferences::doubleTapWindow())
{
}

GeneralTabModel::~GeneralTabModel() = default;

void GeneralTabModel::setSpokenLanguages(const SpokenLanguages& value)
{
    const bool changed = m_spokenLanguages != value;
    m_spokenLanguages = value;
    Preferences::setSpokenLanguages(value);
    if (changed)
        Q_EMIT spokenLanguagesChanged();
}

void GeneralTabModel::setHudPosition(HUDPosition value)
{
    const bool changed = m_hudPosition != value;
    m_hudPosition = value;
    Preferences::setHudPosition(value);
    if (changed)
        Q_EMIT hudPositionChanged();
}

void GeneralTabModel::setPlaysSounds(bool value)
{
    const bool changed = m_playsSounds != value;
    m_playsSounds = value;
    Preferences::setPlaysSounds(value);
    if (changed)
        Q_EMIT playsSoundsChanged();
}

void GeneralTabModel::setDoubleTapWindow(double seconds)
{
    const bool changed = m_doubleTapWindow != seconds;
    m_doubleTapWindow = seconds;
    Preferences::setDoubleTapWindow(seconds);
    // Called even for an equal value, unlike the signal, so load() reaches the hook every time.
    // The preference is stored first so that the hook can read the new window.
    if (onHotkeySettingChanged)
        onHotkeySettingChanged();
    if (changed)
        Q_EMIT doubleTapWindowChanged();
}

void GeneralTabModel::load()
{
    setSpokenLanguages(Preferences::spokenLanguages());
    setHudPosition(Preferences::hudPosition());
    setPlaysSounds(Preferences::playsSounds());
    setDoubleTapWindow(Preferences::doubleTapWindow());
    setLaunchesAtLogin(loginItemEnabled());
}

void GeneralTabModel::setLaunchAtLogin(bool on)
{
    try {
        if (on)
            m_loginItem->registerItem();
        else
            m_loginItem->unregister();
        setLaunchAtLoginError(std::nullopt);
    } catch (const std::exception& error) {
        setLaunchAtLoginError(Error::describe(error));
    }
    // Asked again after success and failure alike. If registering throws while the item is off,
    // the error is set, the value stays false and launchesAtLoginChanged is not sent.
    setLaunchesAtLogin(loginItemEnabled());
}

bool GeneralTabModel::loginItemEnabled() const
{
    return m_loginItem->status() == LoginItem::Status::enabled;
}

void GeneralTabModel::setLaunchesAtLogin(bool value)
{
    if (m_launchesAtLogin == value)
        return;
    m_launchesAtLogin = value;
    Q_EMIT launchesAtLoginChanged();
}

void GeneralTabModel::setLaunchAtLoginError(std::optional<QString> value)
{
    if (m_launchAtLoginError == value)
        return;
    m_launchAtLoginError = std::move(value);
    Q_EMIT launchAtLoginErrorChanged();
}

} // namespace quendle
