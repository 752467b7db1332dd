/*
 * Stands in for the note detail screen's dialogs in tests. Each question returns the answer field
 * a test set beforehand, and every question except the two confirmations counts how often it was
 * asked. A test scripts the answers, drives a flow, then checks what was asked and which snack
 * texts were shown. None of the methods awaits anything before it answers.
 */
#pragma once

#include "presentation/memories/note_detail_ui.h"

#include <QStringList>

#include <functional>

namespace norvel::test {

// Answers the note detail flows' questions from a script and keeps every message.
class ScriptedDetailUi : public NoteDetailUi
{
public:
    void showSnack(const QString &text) override { snacks.append(text); }
    QCoro::Task<SignInOutcome> signIn() override
    {
        ++signInSheets;
        co_return signInOutcome;
    }
    QCoro::Task<std::optional<bool>> askDeleteScope() override
    {
        ++deleteSheets;
        co_return deleteScope;
    }
    // These two confirmations keep no count, so a test sees only their effect.
    QCoro::Task<bool> confirmDeleteAudio() override { co_return confirmAudio; }
    QCoro::Task<bool> confirmClearText() override { co_return confirmClear; }
    QCoro::Task<std::optional<EditConflictChoice>> resolveEditConflict() override
    {
        ++conflictQuestions;
        // Runs after the count goes up and before the answer is returned, so whatever it changes
        // is already in place when the flow reads the choice.
        if (beforeConflictAnswer)
            beforeConflictAnswer();
        co_return conflictChoice;
    }
    QCoro::Task<UnsavedEditChoice> askLeaveUnsavedEdit() override
    {
        ++leaveQuestions;
        co_return leaveChoice;
    }
    QCoro::Task<std::optional<QString>> pickTranslateLanguage() override
    {
        ++languageSheets;
        co_return language;
    }
    QCoro::Task<std::optional<TranslationScope>> pickTranslationScope(QString) override
    {
        ++scopeDialogs;
        co_return scope;
    }

    QStringList snacks;
    // Until a test sets them, sign-in answers dismissed, leaving an unsaved edit answers stay,
    // both confirmations accept, and each optional answer stays empty.
    SignInOutcome signInOutcome = SignInOutcome::dismissed;
    std::optional<bool> deleteScope;
    bool confirmAudio = true;
    bool confirmClear = true;
    std::optional<QString> language;
    std::optional<TranslationScope> scope;
    std::optional<EditConflictChoice> conflictChoice;
    // Runs while the conflict question is open (the note changing again meanwhile).
    std::function<void()> beforeConflictAnswer;
    UnsavedEditChoice leaveChoice = UnsavedEditChoice::stay;
    int conflictQuestions = 0;
    int leaveQuestions = 0;
    int signInSheets = 0;
    int deleteSheets = 0;
    int languageSheets = 0;
    int scopeDialogs = 0;
};

} // namespace norvel::test
