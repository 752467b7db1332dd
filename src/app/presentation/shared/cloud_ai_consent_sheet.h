#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QPushButton;

namespace norvel {

class ProviderContainer;

// Asks whether recordings and transcripts may go to the cloud AI. It cannot be dismissed: it closes only
// with a choice, which is stored before it closes. Its texts are fixed English.
class CloudAiConsentSheet : public QWidget
{
    Q_OBJECT
public:
    explicit CloudAiConsentSheet(ProviderContainer &container, QWidget *parent = nullptr);

    // The current decision without showing anything; while undecided, the sheet's answer (nothing when it
    // was closed some other way).
    [[nodiscard]] static QCoro::Task<std::optional<bool>> showIfNeeded(QWidget *context, ProviderContainer &container);

    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }

private:
    [[nodiscard]] QCoro::Task<void> choose(bool accepted);

    ProviderContainer &m_container;
    QPushButton *m_accept;
    QPushButton *m_decline;
};

} // namespace norvel
