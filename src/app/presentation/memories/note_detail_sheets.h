#pragma once

#include "presentation/memories/note_detail_ui.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace norvel {

// The note detail screen's answers to its flows' questions: the snack bar, the cloud-AI sign-in sheet,
// the delete sheet, the confirmation dialogs, the translate sheet and the scope dialog.
class NoteDetailSheets : public NoteDetailUi
{
public:
    // Shows the cloud-AI sign-in sheet over the screen.
    using SignInSheet = std::function<QCoro::Task<SignInOutcome>(QWidget *screen)>;

    NoteDetailSheets(QWidget *screen, SignInSheet signInSheet);

    void showSnack(const QString &text) override;
    [[nodiscard]] QCoro::Task<SignInOutcome> signIn() override;
    [[nodiscard]] QCoro::Task<std::optional<bool>> askDeleteScope() override;
    [[nodiscard]] QCoro::Task<bool> confirmDeleteAudio() override;
    [[nodiscard]] QCoro::Task<bool> confirmClearText() override;
    [[nodiscard]] QCoro::Task<std::optional<EditConflictChoice>> resolveEditConflict() override;
    [[nodiscard]] QCoro::Task<UnsavedEditChoice> askLeaveUnsavedEdit() override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> pickTranslateLanguage() override;
    [[nodiscard]] QCoro::Task<std::optional<TranslationScope>> pickTranslationScope(QString languageName) override;

private:
    QPointer<QWidget> m_screen;
    SignInSheet m_signInSheet;
};

} // namespace norvel
