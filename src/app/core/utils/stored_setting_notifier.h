#pragma once

#include "core/utils/notifier.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

namespace norvel {

// A setting backed by one preference key. It answers its default at once and starts loading the
// stored value without waiting; a setter publishes first and writes after. A value set before the
// load has finished wins over the late load.
template<class S>
class StoredSettingNotifier : public Notifier<S>
{
public:
    // Reads the key and answers the value to publish, or none to keep the current one.
    using Loader = std::function<QCoro::Task<std::optional<S>>(QString key)>;
    using Parser = std::function<std::optional<S>(const QString &stored)>;

    bool isLoaded() const { return m_loaded; }
    const QString &key() const { return m_key; }

protected:
    StoredSettingNotifier(S defaultValue, QString key, Loader loader)
        : Notifier<S>(std::move(defaultValue)), m_key(std::move(key))
    {
        startLoad(std::move(loader));
    }

    StoredSettingNotifier(S defaultValue, QString key, Parser parse)
        : StoredSettingNotifier(std::move(defaultValue), key, parsingLoader(std::move(parse)))
    { }

    // Publishes, then writes the stored form (none deletes the key).
    [[nodiscard]] QCoro::Task<void> publishAndStore(S value, std::optional<QString> stored)
    {
        ++m_generation;
        this->setState(std::move(value));
        return secureStorage().write(m_key, std::move(stored));
    }

private:
    static Loader parsingLoader(Parser parse)
    {
        return [parse = std::move(parse)](QString key) -> QCoro::Task<std::optional<S>> {
            return readAndParse(std::move(key), parse);
        };
    }

    [[nodiscard]] static QCoro::Task<std::optional<S>> readAndParse(QString key, Parser parse)
    {
        const auto stored = co_await secureStorage().read(key);
        if (!stored)
            co_return std::nullopt;
        co_return parse(*stored);
    }

    void startLoad(Loader loader)
    {
        // Not awaited: the task keeps running on its own and checks the notifier is still alive.
        unawaited(runLoad(QPointer<NotifierBase>(this), this, m_generation, loader(m_key)));
    }

    [[nodiscard]] static QCoro::Task<void> runLoad(QPointer<NotifierBase> alive, StoredSettingNotifier *self,
                                                   quint64 generation, QCoro::Task<std::optional<S>> load)
    {
        auto value = co_await std::move(load);
        if (!alive)
            co_return;
        if (value && self->m_generation == generation)
            self->setState(std::move(*value));
        self->m_loaded = true;
        Q_EMIT self->loaded();
    }

    QString m_key;
    quint64 m_generation = 0;
    bool m_loaded = false;
};

} // namespace norvel
