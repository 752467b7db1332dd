#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace norvel {

// Translation lookup over the built-in table (resources/l10n/<code>.json, loaded once):
// the language asked for, then English, then the key itself. Placeholders such as "{count}" are
// filled from params in one pass over the template.
class AppTr
{
public:
    // In the current UI language (kept up to date by appLocaleProvider).
    static QString t(const QString &key, const QVariantMap &params = {});
    // In an explicitly given language.
    static QString tr(const QString &lang, const QString &key, const QVariantMap &params = {});

    static QString currentLanguage();
    static void setCurrentLanguage(const QString &code);

    // The table of one language as loaded (empty when the language has none).
    static const QHash<QString, QString> &table(const QString &lang);
    // Replaces every "{name}" whose name is in params; other braces stay as they are.
    static QString fill(const QString &text, const QVariantMap &params);
};

inline QString tr(const QString &key, const QVariantMap &params = {})
{
    return AppTr::t(key, params);
}

inline QString tr(const QString &lang, const QString &key, const QVariantMap &params = {})
{
    return AppTr::tr(lang, key, params);
}

} // namespace norvel
