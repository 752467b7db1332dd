#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace norvel {

// Asks whether recordings and transcripts may go to the cloud AI. It cannot be dismissed: it closes only
// with a choice, which is stored before it closes. Its texts are fixed English.
class CloudAiConsentSheet : public QWidget
{
    Q_OBJECT
public:
    // Stores the choice.
    using Store = std::function<QCoro::Task<void>(bool accepted)>;

    explicit CloudAiConsentSheet(Store store, QWidget *parent = nullptr);

    // The decision made earlier without showing anything; while undecided, the sheet's answer (nothing
    // when it was closed some other way).
    [[nodiscard]] static QCoro::Task<std::optional<bool>> showIfNeeded(QWidget *context, std::optional<bool> decided,
                                                                       Store store);

    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }

private:
    [[nodiscard]] QCoro::Task<void> choose(bool accepted);

    Store m_store;
    QPushButton *m_accept;
    QPushButton *m_decline;
};

} // namespace norvel
