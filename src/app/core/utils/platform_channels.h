#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace norvel {

// A platform service this host does not offer (a channel nobody registered, no notification server):
// an expected condition that is logged, never a crash report.
class PlatformServiceMissingException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised when a channel has no handler on this host; callers treat it as a failure of that call.
class MissingPluginException : public PlatformServiceMissingException
{
public:
    explicit MissingPluginException(const QString &channel, const QString &method)
        : PlatformServiceMissingException(
            ("MissingPluginException(No implementation found for method " + method + " on channel " + channel + ")")
                .toStdString())
    { }
};

// Named message channels carrying plain values (maps, lists, strings, numbers).
class PlatformChannels
{
public:
    using Handler = std::function<QCoro::Task<QVariant>(const QString &method, const QVariant &args)>;

    static PlatformChannels &instance();

    void registerHandler(const QString &channel, Handler handler);
    void unregisterHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;

    [[nodiscard]] QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant args = {});

private:
    QHash<QString, Handler> m_handlers;
};

namespace channels {
inline constexpr auto audioConvert = "com.quobrin.norvel/audio_convert";
inline constexpr auto audioInterrupt = "com.quobrin.norvel/audio_interrupt";
inline constexpr auto homeWidget = "home_widget";
inline constexpr auto localLlm = "com.quobrin.norvel/local_llm";
} // namespace channels

} // namespace norvel
