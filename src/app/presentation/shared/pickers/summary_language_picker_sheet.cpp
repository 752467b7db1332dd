/*
 * Builds the spec for the summary language sheet and hands it to the generic option picker. The
 * setting holds an optional name, while the picker works on plain ids, so the current and store
 * closures translate between the two. The sentinel id stands for no stored value.
 */
#include "presentation/shared/pickers/summary_language_picker_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/utils/recording_language.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec summaryLanguageSpec(SettingBinding<std::optional<QString>> summary)
{
    const QString same = SummaryLanguagePickerSheet::sameAsRecordingId;
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("summaryLanguage");
    spec.icon = QStringLiteral("translate");
    spec.maxHeightFraction = 0.6;
    spec.scrolls = true;
    spec.translatedLabels = false; // names in English whatever the UI language
    spec.options.append({same, AppTr::t(same)});
    // Each language's display name is both its id and its label, so the name itself is what gets
    // stored. Entries with an empty code are left out.
    for (const RecordingLanguage &l : recordingLanguages())
        if (!l.code.isEmpty())
            spec.options.append({l.displayName, l.displayName});
    // Nothing stored and an empty stored name both show the sentinel option as selected.
    spec.current = [current = summary.current, same] {
        const std::optional<QString> name = current();
        return name && !name->isEmpty() ? *name : same;
    };
    // Picking the sentinel stores nullopt, which clears the setting; any other id is stored as
    // given.
    spec.store = [store = summary.store, same](QString id) {
        return store(id == same ? std::nullopt : std::optional<QString>(id));
    };
    spec.watched = summary.watched;
    return spec;
}

} // namespace

SummaryLanguagePickerSheet::SummaryLanguagePickerSheet(SettingBinding<std::optional<QString>> language, QWidget *parent)
    : OptionPickerSheet(summaryLanguageSpec(std::move(language)), parent)
{ }

} // namespace norvel
