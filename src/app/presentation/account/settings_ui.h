#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace norvel {

class ProblemReportController;

// What the settings tab's flows ask of the screen: its dialogs, sheets, snack bars and pages. The tab
// answers with widgets; tests answer directly.
class SettingsUi
{
public:
    virtual ~SettingsUi() = default;

    // False once the screen is no longer shown: flows stop after their awaited step.
    virtual bool isShown() const = 0;
    virtual void showSnack(const QString &text) = 0;
    // Back to the first page of the page stack.
    virtual void popToFirstPage() = 0;

    // The consent sheet, answered or closed.
    [[nodiscard]] virtual QCoro::Task<void> showConsentSheet() = 0;

    // The AI key dialog: how it was closed and, for save, the field's text as typed.
    enum class KeyAction { dismissed, cancel, save, remove, guide };
    struct KeyAnswer
    {
        KeyAction action = KeyAction::dismissed;
        QString text;
    };
    [[nodiscard]] virtual QCoro::Task<KeyAnswer> askApiKey(QString initialKey, bool canRemove) = 0;
    // The key guide; true when "Set Up API Key" closed it.
    [[nodiscard]] virtual QCoro::Task<bool> showApiKeyGuide() = 0;
    // The FAQ; true when its key card closed it.
    [[nodiscard]] virtual QCoro::Task<bool> showHelpFaq() = 0;

    // "Sign in to send feedback": true for "Sign In".
    [[nodiscard]] virtual QCoro::Task<bool> askSignInToReport() = 0;
    // Switches the account screen to its account tab.
    virtual void showAccountTab() = 0;
    // The report sheet for this report, until it closes.
    [[nodiscard]] virtual QCoro::Task<void> showReportSheet(ProblemReportController &report) = 0;
    // Closes that report's sheet when it is still open.
    virtual void closeReportSheet(ProblemReportController &report) = 0;
};

} // namespace norvel
