/*
 * Turns a language code into a label: the recording language's name when the code is known, else
 * the code in upper case. The original-language label is looked up through the app's translations.
 */
#include "core/utils/language_label.h"

#include "core/l10n/app_tr.h"
#include "core/utils/recording_language.h"

namespace norvel {

QString languageLabel(const QString &code)
{
    if (const RecordingLanguage *lang = recordingLanguageByCode(code))
        return lang->displayName;
    return code.toUpper();
}

QString originalLanguageLabel()
{
    return AppTr::t(QStringLiteral("original"));
}

} // namespace norvel
