/*
 * Shows a first-run screen with a translated title and a Get Started button. A click calls
 * complete. complete starts a coroutine that writes the onboarding-seen flag to secure storage and
 * runs the completion callback only after that write finishes.
 */
#include "presentation/shared/onboarding_screen.h"

#include "core/l10n/app_tr.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {
QCoro::Task<void> storeSeenAndFinish(QPointer<OnboardingScreen> self, std::function<void()> onComplete)
{
    co_await secureStorage().write(PrefKeys::onboardingSeen, QStringLiteral("true"));
    // The screen may have been destroyed during the write. The QPointer then reads null and the
    // callback is skipped. An empty callback is skipped as well.
    if (self && onComplete)
        onComplete();
}
} // namespace

OnboardingScreen::OnboardingScreen(std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent), m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("OnboardingScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *title = new QLabel(AppTr::t(QStringLiteral("onbRecordTitle")), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *start = new QPushButton(AppTr::t(QStringLiteral("onbGetStarted")), this);
    start->setObjectName(QStringLiteral("onboardingGetStarted"));
    connect(start, &QPushButton::clicked, this, &OnboardingScreen::complete);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void OnboardingScreen::complete()
{
    // m_completing is never reset, so repeated clicks cannot start a second write or call the
    // callback twice.
    if (m_completing)
        return;
    m_completing = true;
    // The coroutine gets the pointer and a copy of the callback as parameters, so it does not read
    // members after the await.
    storeSeenAndFinish(QPointer<OnboardingScreen>(this), m_onComplete);
}

} // namespace norvel
