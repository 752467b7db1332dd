#pragma once

#include "services/sign_in_outcome.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace norvel {

class ProviderContainer;

// Offers sign-in with Apple or Google and, when allowed, the on-device whisper mode instead. A tap outside
// or a drag closes it. While a sign-in runs every button is disabled.
class CloudAiSignInSheet : public QWidget
{
    Q_OBJECT
public:
    CloudAiSignInSheet(ProviderContainer &container, bool allowWhisperFallback, QWidget *parent = nullptr);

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

    ProviderContainer &m_container;
    QPushButton *m_apple;
    QPushButton *m_google;
    QPushButton *m_fallback = nullptr;
    QLabel *m_emailHint;
    bool m_busy = false;
};

[[nodiscard]] QCoro::Task<SignInOutcome> showCloudAiSignInSheet(QWidget *context, ProviderContainer &container,
                                                                bool allowWhisperFallback = true);

} // namespace norvel
