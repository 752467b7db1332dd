#pragma once

#include "services/sign_in_outcome.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace norvel {

class AuthService;

// Offers sign-in with Apple or Google and, when allowed, the on-device whisper mode instead. A tap outside
// or a drag closes it. While a sign-in runs every button is disabled.
class CloudAiSignInSheet : public QWidget
{
    Q_OBJECT
public:
    CloudAiSignInSheet(AuthService &auth, bool allowWhisperFallback, QWidget *parent = nullptr);

    QPushButton *appleButton() const { return m_apple; }
    QPushButton *googleButton() const { return m_google; }
    // nullptr when the caller did not allow the fallback.
    QPushButton *fallbackButton() const { return m_fallback; }
    QLabel *emailHint() const { return m_emailHint; }
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    [[nodiscard]] QCoro::Task<void> signIn(bool apple);
    void setBusy(bool busy);
    bool stillShown() const;

    AuthService &m_auth;
    QPushButton *m_apple;
    QPushButton *m_google;
    QPushButton *m_fallback = nullptr;
    QLabel *m_emailHint;
    bool m_busy = false;
};

[[nodiscard]] QCoro::Task<SignInOutcome> showCloudAiSignInSheet(QWidget *context, AuthService &auth,
                                                                bool allowWhisperFallback = true);

} // namespace norvel
