#pragma once

#include "presentation/account/account_ui.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QPushButton;

namespace norvel {

// "Sign in to Norvelo": Google, Apple, e-mail, or go on as a guest.
class SignInSheet : public QWidget
{
    Q_OBJECT
public:
    // Leaves out Google and Apple where offer says they cannot work.
    explicit SignInSheet(AccountUi::SignInOffer offer = {}, QWidget *parent = nullptr);

    // The way chosen, or none for "Continue as Guest" and a dismissal.
    [[nodiscard]] static QCoro::Task<std::optional<AccountUi::SignInWay>> choose(QWidget *context,
                                                                                 AccountUi::SignInOffer offer);

    QPushButton *button(AccountUi::SignInWay way) const;
    QPushButton *guestButton() const { return m_guest; }

private:
    QPushButton *m_google;
    QPushButton *m_apple;
    QPushButton *m_email;
    QPushButton *m_guest;
};

} // namespace norvel
