/*
 * Builds the option-picker spec for the summary language and hands it to the sheet's base class.
 * The "same as recording" id stands for no stored choice in both directions: current() returns it
 * when the stored name is unset or empty, and store() writes nullopt for it.
 */
#include "presentation/shared/summary_language_picker_sheet.h"

#include "config/app_locale_provider.h"
#include "config/summary_language_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/recording_language.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec summaryLanguageSpec(ProviderContainer &container)
{
    auto &summary = container.read(summaryLanguageProvider);
    const QString same = SummaryLanguagePickerSheet::sameAsRecordingId;
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("summaryLanguage");
    spec.icon = QStringLiteral("translate");
    spec.maxHeightFraction = 0.6;
    spec.scrolls = true;
    spec.translatedLabels = false; // names in English whatever the UI language
    // The first option's label is translated here, since the sheet shows the other labels as
    // given.
    spec.options.append({same, AppTr::t(same)});
    for (const RecordingLanguage &l : recordingLanguages())
        if (!l.code.isEmpty())
            spec.options.append({l.displayName, l.displayName});
    spec.current = [&summary, same] {
        const auto &name = summary.state();
        return name && !name->isEmpty() ? *name : same;
    };
    spec.store
        = [&summary, same](QString id) { return summary.set(id == same ? std::nullopt : std::optional<QString>(id)); };
    // Lists the summary choice and the app locale, which the first label's translation depends on.
    spec.watched = {&summary, &container.read(appLocaleProvider)};
    return spec;
}

} // namespace

SummaryLanguagePickerSheet::SummaryLanguagePickerSheet(ProviderContainer &container, QWidget *parent)
    : OptionPickerSheet(summaryLanguageSpec(container), parent)
{ }

} // namespace norvel
