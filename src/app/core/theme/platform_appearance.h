#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace norvel {

// What the platform says about light/dark and animations, which Qt 6.4 cannot tell us.
// Sources, first that answers: the environment (NORVEL_COLOR_SCHEME = dark|light,
// NORVEL_REDUCE_MOTION = 1|0, for tests), the desktop portal's settings over D-Bus, then the palette
// for the colour scheme. Reduced motion is off when nothing says otherwise.
class PlatformAppearance : public QObject
{
    Q_OBJECT
public:
    static PlatformAppearance &instance();

    bool prefersDark() const;
    bool reduceMotion() const;

    // Reads the environment again (tests change it while running).
    void refresh();

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onPortalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    PlatformAppearance();
    void queryPortal();
    void applyPortalValue(const QString &ns, const QString &key, const QVariant &value);

    std::optional<bool> m_envDark, m_envReduceMotion;
    std::optional<bool> m_portalDark, m_portalReduceMotion;
};

} // namespace norvel
