/*
 * Gathers the platform's light/dark and reduced-motion preferences from layered sources and emits
 * changed whenever one of them may have moved. refresh reads the environment flags. The desktop
 * portal is queried asynchronously at construction and then followed through its SettingChanged
 * signal. Portal values pass through unwrap and applyPortalValue into optionals, so an absent or
 * unreadable answer leaves that layer silent and the next one decides.
 */
#include "core/theme/platform_appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>

namespace norvel {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsIface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNs = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kGnomeInterfaceNs = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

std::optional<bool> envFlag(const char *name, const char *onWord, const char *offWord)
{
    // The value is trimmed and lower-cased, so " Dark " counts as dark. Besides the two given
    // words, 1/true and 0/false are accepted; anything else, like an unset variable, gives no
    // answer.
    const QByteArray v = qgetenv(name).trimmed().toLower();
    if (v.isEmpty())
        return std::nullopt;
    if (v == onWord || v == "1" || v == "true")
        return true;
    if (v == offWord || v == "0" || v == "false")
        return false;
    return std::nullopt;
}

// The portal's Read wraps the value in one or two variants.
QVariant unwrap(QVariant v)
{
    // Unwrapping stops after three layers; a value that is neither kind ends the loop and is
    // returned as is.
    for (int i = 0; i < 3; ++i) {
        if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            v.value<QDBusArgument>() >> inner;
            v = inner.variant();
        } else
            break;
    }
    return v;
}

} // namespace

PlatformAppearance &PlatformAppearance::instance()
{
    static auto *p = new PlatformAppearance();
    return *p;
}

PlatformAppearance::PlatformAppearance()
{
    // This runs before any listener can connect, so its changed signal reaches nobody; it only
    // fills the environment flags.
    refresh();
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kPortalService)) {
        bus.connect(kPortalService, kPortalPath, kSettingsIface, QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
        // Replies arrive later and each one emits changed. Until then prefersDark falls back to
        // the environment or the palette.
        queryPortal();
    }
}

void PlatformAppearance::refresh()
{
    m_envDark = envFlag("NORVEL_COLOR_SCHEME", "dark", "light");
    m_envReduceMotion = envFlag("NORVEL_REDUCE_MOTION", "reduce", "no-preference");
    Q_EMIT changed();
}

bool PlatformAppearance::prefersDark() const
{
    if (m_envDark)
        return *m_envDark;
    if (m_portalDark)
        return *m_portalDark;
    if (qobject_cast<QGuiApplication *>(qApp)) {
        const QPalette p = QGuiApplication::palette();
        // Dark when the window background is darker than its text. Without a QGuiApplication, such
        // as under a plain QCoreApplication, the answer is light.
        return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
    }
    return false;
}

bool PlatformAppearance::reduceMotion() const
{
    if (m_envReduceMotion)
        return *m_envReduceMotion;
    return m_portalReduceMotion.value_or(false);
}

void PlatformAppearance::queryPortal()
{
    auto bus = QDBusConnection::sessionBus();
    const std::pair<QString, QString> settings[]
        = {{kAppearanceNs, kColorSchemeKey}, {kGnomeInterfaceNs, kAnimationsKey}};
    for (const auto &setting : settings) {
        const QString &ns = setting.first;
        const QString &key = setting.second;
        auto msg = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsIface, QStringLiteral("Read"));
        msg << ns << key;
        // Uses a two-second timeout. The watcher is parented to this object and deletes itself
        // once the reply is handled.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return;
            applyPortalValue(ns, key, unwrap(reply.arguments().first()));
        });
    }
}

void PlatformAppearance::onPortalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    applyPortalValue(ns, key, unwrap(value.variant()));
}

void PlatformAppearance::applyPortalValue(const QString &ns, const QString &key, const QVariant &value)
{
    if (ns == kAppearanceNs && key == kColorSchemeKey) {
        // 0 no preference, 1 dark, 2 light.
        bool ok = false;
        const uint v = value.toUInt(&ok);
        // 0 or a value that is not a number clears the portal answer; 1 means dark and any other
        // number means light.
        m_portalDark = ok && v != 0 ? std::optional<bool>(v == 1) : std::nullopt;
    } else if (ns == kGnomeInterfaceNs && key == kAnimationsKey) {
        // The GNOME setting enables animations, so its inverse is the reduced-motion wish.
        m_portalReduceMotion = value.canConvert<bool>() ? std::optional<bool>(!value.toBool()) : std::nullopt;
    } else {
        return;
    }
    Q_EMIT changed();
}

} // namespace norvel
