#pragma once

#include "services/sign_in_outcome.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace norvel {

enum class TranslationScope { transcriptOnly, fullNote };

// What the note detail flows ask of the screen: its sheets, dialogs and snack bar. The screen answers
// with widgets; tests answer directly.
class NoteDetailUi
{
public:
    virtual ~NoteDetailUi() = default;

    // A 2 s floating snack; nothing once the screen is gone.
    virtual void showSnack(const QString &text) = 0;
    // The cloud-AI sign-in sheet without the on-device fallback.
    [[nodiscard]] virtual QCoro::Task<SignInOutcome> signIn() = 0;
    // The delete sheet: true everywhere, false this device only, none cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> askDeleteScope() = 0;
    [[nodiscard]] virtual QCoro::Task<bool> confirmDeleteAudio() = 0;
    [[nodiscard]] virtual QCoro::Task<bool> confirmClearText() = 0;
    // The translate sheet: the display name of the chosen language, or none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> pickTranslateLanguage() = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<TranslationScope>> pickTranslationScope(QString languageName) = 0;
};

} // namespace norvel
