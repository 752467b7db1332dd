#pragma once

#include "config/onboarding_collaborators.h"

#include <QObject>

namespace norvel {

// The onboarding screen without widgets: what an answer on its pages changes.
class OnboardingController : public QObject
{
    Q_OBJECT
public:
    explicit OnboardingController(OnboardingCollaborators with, QObject *parent = nullptr)
        : QObject(parent), m_with(std::move(with))
    { }

    [[nodiscard]] QCoro::Task<void> decideCloudAi(bool accepted) { return m_with.setCloudAiConsent(accepted); }

private:
    OnboardingCollaborators m_with;
};

} // namespace norvel
