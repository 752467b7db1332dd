#pragma once

#include "services/sign_in_outcome.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace norvel {

enum class TranslationScope { transcriptOnly, fullNote };

// The transcript changed while the editor was open: which text the save keeps.
enum class EditConflictChoice { keepMine, takeTheirs, keepBoth };

// Leaving the screen with text typed in the editor and not saved.
enum class UnsavedEditChoice { save, discard, stay };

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
    // The transcript was changed elsewhere since the editor opened; none goes back to the editor.
    [[nodiscard]] virtual QCoro::Task<std::optional<EditConflictChoice>> resolveEditConflict() = 0;
    // A dismissed question stays on the screen.
    [[nodiscard]] virtual QCoro::Task<UnsavedEditChoice> askLeaveUnsavedEdit() = 0;
    // The translate sheet: the display name of the chosen language, or none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> pickTranslateLanguage() = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<TranslationScope>> pickTranslationScope(QString languageName) = 0;
};

} // namespace norvel
