#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace norvel {

// What the account screen's flows ask of the screen: its sheet, dialogs and snack bar. The screen
// answers with widgets; tests answer directly.
class AccountUi
{
public:
    virtual ~AccountUi() = default;

    enum class SignInWay { google, apple, email };
    // The sign-in sheet: the way chosen, or none for "Continue as Guest" and a dismissal.
    virtual QCoro::Task<std::optional<SignInWay>> chooseSignInWay() = 0;

    struct EmailForm
    {
        QString email; // trimmed, not empty
        QString password; // trimmed, not empty
        bool signUp = false;
    };
    // The e-mail dialog; it stays open until both fields hold text. None when cancelled.
    virtual QCoro::Task<std::optional<EmailForm>> askEmailForm() = 0;

    // The sign-out confirmation with the number of notes not backed up; true signs out.
    virtual QCoro::Task<bool> confirmSignOut(int notesAtRisk) = 0;

    // A 2 s floating snack; nothing once the screen is gone.
    virtual void showSnack(const QString &text) = 0;
};

} // namespace norvel
