#pragma once

#include "presentation/memories/note_detail_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace norvel {

class ThemedDialog;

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

// The scope choice of a translation: transcript only or the entire note, confirmed by a tick.
class TranslationScopeDialog : public QWidget
{
    Q_OBJECT
public:
    explicit TranslationScopeDialog(QWidget *parent = nullptr);

    TranslationScope scope() const;
    QRadioButton *transcriptOption() const { return m_transcript; }
    QRadioButton *fullNoteOption() const { return m_full; }
    QCheckBox *acknowledge() const { return m_ack; }
    // Enabled only while the tick is set.
    void bindTranslateButton(QPushButton *button);

private:
    QRadioButton *m_transcript;
    QRadioButton *m_full;
    QCheckBox *m_ack;
};

} // namespace norvel
