/*
 * Holds the fixed table of UI language codes, each paired with the language's name written in that
 * language. A lookup returns one name by its code.
 */
#include "core/l10n/app_language_names.h"

namespace norvel {

const QList<QPair<QString, QString>> &appLanguageNames()
{
    // The function-local static is built once on the first call and returned by reference, so
    // callers may keep the reference.
    static const QList<QPair<QString, QString>> names{
        {"en", QStringLiteral("English")},
        {"ja", QStringLiteral("日本語")},
        {"fr", QStringLiteral("Français")},
        {"zh", QStringLiteral("中文")},
        {"ko", QStringLiteral("한국어")},
        {"es", QStringLiteral("Español")},
        {"de", QStringLiteral("Deutsch")},
        {"pt", QStringLiteral("Português")},
        {"ar", QStringLiteral("العربية")},
        {"hi", QStringLiteral("हिन्दी")},
        {"id", QStringLiteral("Bahasa Indonesia")},
        {"it", QStringLiteral("Italiano")},
        {"nl", QStringLiteral("Nederlands")},
        {"pl", QStringLiteral("Polski")},
        {"ru", QStringLiteral("Русский")},
        {"sv", QStringLiteral("Svenska")},
        {"th", QStringLiteral("ไทย")},
        {"tr", QStringLiteral("Türkçe")},
        {"uk", QStringLiteral("Українська")},
        {"vi", QStringLiteral("Tiếng Việt")},
    };
    return names;
}

QString appLanguageName(const QString &code)
{
    // Linear search over the entries; an unknown code, including one that differs only in case,
    // gives an empty string.
    for (const auto &[c, name] : appLanguageNames()) {
        if (c == code)
            return name;
    }
    return {};
}

} // namespace norvel
