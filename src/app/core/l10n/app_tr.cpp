/*
 * Looks up translated strings in per-language JSON resource tables, falling back to English and
 * then to the key, and fills named placeholders. Tables load lazily under a lock and are shared.
 * The current language is a mutex-guarded global that setCurrentLanguage writes and t() reads.
 */
#include "core/l10n/app_tr.h"

#include "core/l10n/app_locale_notifier.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <memory>

namespace norvel {

namespace {

QMutex g_mutex;
QString g_language = QStringLiteral("en");

using Table = QHash<QString, QString>;

Table loadTable(const QString &code)
{
    Table t;
    // A missing file or invalid JSON yields an empty table, so that language falls back to English
    // for every key. Non-string values become empty strings.
    QFile f(QStringLiteral(":/l10n/") + code + QStringLiteral(".json"));
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
        for (auto i = obj.begin(); i != obj.end(); ++i)
            t.insert(i.key(), i.value().toString());
    }
    return t;
}

} // namespace

const QHash<QString, QString> &AppTr::table(const QString &lang)
{
    static const Table none;
    // A table is read the first time its language is asked for (start-up needs one or two of them); once
    // read it never changes and never moves, so the reference stays valid without the lock.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Table>> loaded;
    // Unsupported codes get the shared empty table without touching the cache, so arbitrary inputs
    // never grow it.
    if (!AppLocaleNotifier::supportedCodes().contains(lang))
        return none;
    QMutexLocker lock(&mutex);
    // operator[] inserts a null slot on the first request, and the load fills it while the lock is
    // held, so concurrent first calls load once.
    std::shared_ptr<const Table> &slot = loaded[lang];
    if (!slot)
        slot = std::make_shared<const Table>(loadTable(lang));
    return *slot;
}

QString AppTr::fill(const QString &text, const QVariantMap &params)
{
    if (params.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{')) {
            const qsizetype end = text.indexOf(QLatin1Char('}'), i + 1);
            if (end > i) {
                // Example: "{count} notes" with count=3 gives "3 notes". A "{x}" with no x in
                // params, or a "{" without a closing brace, is copied one character at a time.
                auto it = params.constFind(text.mid(i + 1, end - i - 1));
                if (it != params.constEnd()) {
                    out += it->toString();
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

QString AppTr::tr(const QString &lang, const QString &key, const QVariantMap &params)
{
    const auto &cur = table(lang);
    auto it = cur.constFind(key);
    if (it != cur.constEnd())
        return fill(*it, params);
    const auto &en = table(QStringLiteral("en"));
    auto e = en.constFind(key);
    if (e != en.constEnd())
        return fill(*e, params);
    return key;
}

QString AppTr::t(const QString &key, const QVariantMap &params)
{
    return tr(currentLanguage(), key, params);
}

QString AppTr::currentLanguage()
{
    QMutexLocker lock(&g_mutex);
    return g_language;
}

void AppTr::setCurrentLanguage(const QString &code)
{
    QMutexLocker lock(&g_mutex);
    g_language = code;
}

} // namespace norvel
