#pragma once

#include "presentation/account/account_ui.h"
#include "presentation/shared/themed_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class QPushButton;

namespace norvel {

// Sign in or create an account with e-mail and password. Confirm does nothing until both fields hold
// text once trimmed. The password is never logged and never leaves this dialog except to the caller.
class EmailSignInDialog : public ThemedDialog
{
    Q_OBJECT
public:
    explicit EmailSignInDialog(QWidget *parent);

    // The trimmed form, or none when cancelled or dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<AccountUi::EmailForm>> ask(QWidget *parent);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *switchLink() const { return m_switch; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool signUp() const { return m_signUp; }

private:
    void refreshTexts();
    void submit();

    QLineEdit *m_email;
    QLineEdit *m_password;
    QPushButton *m_switch;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    bool m_signUp = false;
    std::optional<AccountUi::EmailForm> m_form;
};

} // namespace norvel
