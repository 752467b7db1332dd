#pragma once

#include "presentation/account/account_ui.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace norvel {

// Sign in or create an account with e-mail and password. Confirm does nothing until both fields hold
// text once trimmed; a try that fails shows its reason in the dialog, which stays open with what was
// typed. The password is never logged and never leaves this dialog except to the submit call.
class EmailSignInDialog : public ThemedDialog
{
    Q_OBJECT
public:
    EmailSignInDialog(QWidget *parent, AccountUi::EmailSubmit trySignIn);

    // Opens the dialog; completes when it closes, signed in or cancelled.
    [[nodiscard]] static QCoro::Task<void> runSignIn(QWidget *parent, AccountUi::EmailSubmit submit);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *switchLink() const { return m_switch; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The reason of the last failed try; hidden until one failed.
    QLabel *errorLabel() const { return m_error; }
    bool signUp() const { return m_signUp; }
    bool isBusy() const { return m_busy; }

public Q_SLOTS:
    // Ignored while a try runs: its answer decides.
    void reject() override;

private:
    void refreshTexts();
    void submit();
    [[nodiscard]] QCoro::Task<void> trySubmit(AccountUi::EmailForm form);
    void setBusy(bool busy);

    QLineEdit *m_email;
    QLineEdit *m_password;
    QPushButton *m_switch;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    QLabel *m_error;
    AccountUi::EmailSubmit m_submit;
    bool m_signUp = false;
    bool m_busy = false;
};

} // namespace norvel
