#pragma once

#include <QString>
#include <QVariantMap>

namespace norvel {

// Translation lookup: the current UI language, then English, then the key itself.
class AppTr
{
public:
    static QString t(const QString &key, const QVariantMap &params = {});
    static QString currentLanguage();
    static void setCurrentLanguage(const QString &code);
};

inline QString tr(const QString &key, const QVariantMap &params = {})
{
    return AppTr::t(key, params);
}

} // namespace norvel
