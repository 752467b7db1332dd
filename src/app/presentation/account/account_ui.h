#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace norvel {

// What the account screen's flows ask of the screen: its sheet, dialogs and snack bar. The screen
// answers with widgets; tests answer directly.
class AccountUi
{
public:
    virtual ~AccountUi() = default;

    enum class SignInWay { google, apple, email };
    // The ways that can work here besides e-mail, which always can.
    struct SignInOffer
    {
        bool google = true;
        bool apple = true;
    };
    // The sign-in sheet: the way chosen, or none for "Continue as Guest" and a dismissal. Google and
    // Apple are offered only as offer says.
    [[nodiscard]] virtual QCoro::Task<std::optional<SignInWay>> chooseSignInWay(SignInOffer offer) = 0;

    struct EmailForm
    {
        QString email; // trimmed, not empty
        QString password; // trimmed, not empty
        bool signUp = false;
    };
    // Tries one filled-in form: an empty answer means signed in, else the words that say what failed.
    using EmailSubmit = std::function<QCoro::Task<QString>(EmailForm)>;
    // The e-mail dialog. It submits only a form with both fields filled in and stays open, with what
    // was typed, until a submit succeeds (then it closes) or the user cancels; a failure shows in it.
    [[nodiscard]] virtual QCoro::Task<void> runEmailSignIn(EmailSubmit submit) = 0;

    // The sign-out confirmation with the number of notes not backed up, live and in the trash, and
    // whether copies of damaged files were kept aside (the wipe erases them all); true signs out.
    [[nodiscard]] virtual QCoro::Task<bool> confirmSignOut(int notesAtRisk, int trashedAtRisk, bool keptAsideCopies)
        = 0;

    // A 2 s floating snack; nothing once the screen is gone.
    virtual void showSnack(const QString &text) = 0;
};

} // namespace norvel
