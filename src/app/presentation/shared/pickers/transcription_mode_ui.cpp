/*
 * Maps the mode names a note stores to label keys. Both public functions go through that one
 * mapping, so a name added there gets a label and counts as source info.
 */
#include "presentation/shared/pickers/transcription_mode_ui.h"

#include "core/l10n/app_tr.h"

namespace norvel {

namespace {
QString labelKey(const std::optional<QString> &modeName)
{
    if (!modeName)
        return {};
    // Only speechToText gets a key that differs from its name.
    if (*modeName == QLatin1String("speechToText"))
        return QStringLiteral("liveSTT");
    if (*modeName == QLatin1String("whisper"))
        return QStringLiteral("whisper");
    if (*modeName == QLatin1String("gemini"))
        return QStringLiteral("gemini");
    return {};
}
} // namespace

QString TranscriptionModeUi::labelFor(const std::optional<QString> &modeName)
{
    const QString key = labelKey(modeName);
    return key.isEmpty() ? QString() : AppTr::t(key);
}

bool TranscriptionModeUi::hasSourceInfo(bool fallback, const std::optional<QString> &modeName)
{
    return labelKey(modeName).isEmpty() ? fallback : true;
}

} // namespace norvel
