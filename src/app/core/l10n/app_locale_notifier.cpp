#include "core/l10n/app_locale_notifier.h"

#include "core/l10n/app_tr.h"
#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

std::optional<QString> parseCode(const QString &stored)
{
    // Exact match only: "JA" is not a code of ours.
    if (AppLocaleNotifier::supportedCodes().contains(stored))
        return stored;
    return std::nullopt;
}

} // namespace

const QStringList &AppLocaleNotifier::supportedCodes()
{
    static const QStringList codes{"en", "ja", "fr", "zh", "ko", "es", "de", "pt", "ar", "hi",
                                   "id", "it", "nl", "pl", "ru", "sv", "th", "tr", "uk", "vi"};
    return codes;
}

QString AppLocaleNotifier::uiLanguageForLocale(const QString &localeName)
{
    // Language subtag only: region and script do not matter ("zh" for every Chinese locale).
    QString lang = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    lang = lang.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    // Legacy ISO 639 codes still reported by some platforms.
    static const QHash<QString, QString> legacy{{"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    lang = legacy.value(lang, lang);
    return supportedCodes().contains(lang) ? lang : QStringLiteral("en");
}

AppLocaleNotifier::AppLocaleNotifier(const QString &deviceLocaleName)
    : StoredSettingNotifier(uiLanguageForLocale(deviceLocaleName), PrefKeys::appUiLanguage, Parser(&parseCode))
{
    AppTr::setCurrentLanguage(state());
    connect(this, &NotifierBase::changed, this, [this] { AppTr::setCurrentLanguage(state()); });
}

QCoro::Task<void> AppLocaleNotifier::set(QString code)
{
    const QString stored = code;
    return publishAndStore(std::move(code), stored);
}

} // namespace norvel
