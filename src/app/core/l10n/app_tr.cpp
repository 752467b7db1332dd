#include "core/l10n/app_tr.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace norvel {

namespace {

QMutex g_mutex;
QString g_language = QStringLiteral("en");
QHash<QString, QHash<QString, QString>> g_tables;

const QHash<QString, QString> &table(const QString &lang)
{
    auto it = g_tables.find(lang);
    if (it != g_tables.end())
        return *it;
    QHash<QString, QString> t;
    QFile f(QStringLiteral(":/l10n/") + lang + QStringLiteral(".json"));
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
        for (auto i = obj.begin(); i != obj.end(); ++i)
            t.insert(i.key(), i.value().toString());
    }
    return *g_tables.insert(lang, t);
}

// One pass over the template, so a value that holds "{count}" is never expanded again.
QString fill(const QString &tpl, const QVariantMap &params)
{
    if (params.isEmpty())
        return tpl;
    QString out;
    out.reserve(tpl.size());
    for (qsizetype i = 0; i < tpl.size(); ++i) {
        if (tpl[i] == QLatin1Char('{')) {
            const qsizetype end = tpl.indexOf(QLatin1Char('}'), i + 1);
            if (end > i) {
                const QString name = tpl.mid(i + 1, end - i - 1);
                auto it = params.constFind(name);
                if (it != params.constEnd()) {
                    out += it->toString();
                    i = end;
                    continue;
                }
            }
        }
        out += tpl[i];
    }
    return out;
}

} // namespace

QString AppTr::t(const QString &key, const QVariantMap &params)
{
    QMutexLocker lock(&g_mutex);
    const auto &cur = table(g_language);
    auto it = cur.constFind(key);
    if (it != cur.constEnd())
        return fill(*it, params);
    const auto &en = table(QStringLiteral("en"));
    auto e = en.constFind(key);
    if (e != en.constEnd())
        return fill(*e, params);
    return key;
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
