#pragma once

#include "services/local_llm_service.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace norvel {

// One back end in the picker: icon, bold label, description and, when disabled with a reason, the reason.
class LocalLLMBackendRow : public QAbstractButton
{
    Q_OBJECT
public:
    LocalLLMBackendRow(LocalLLMBackend backend, QWidget *parent = nullptr);

    LocalLLMBackend backend() const { return m_backend; }
    bool isSelected() const { return m_selected; }
    void setState(bool enabled, bool selected, const std::optional<QString> &reason);
    std::optional<QString> reason() const { return m_reason; }
    // Opacity the row is drawn with (disabled rows are faded).
    double opacity() const { return isEnabled() ? 1.0 : 0.45; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    LocalLLMBackend m_backend;
    bool m_selected = false;
    std::optional<QString> m_reason;
};

// Which engine structures notes: automatic, the platform's on-device model, or the cloud. A tap on an
// enabled row stores the choice and closes the sheet. Its texts are fixed English, the rows' translated.
class LocalLLMPicker : public QWidget
{
    Q_OBJECT
public:
    // Stores a choice; completes once written.
    using Choose = std::function<QCoro::Task<void>(LocalLLMBackend backend)>;

    explicit LocalLLMPicker(Choose chooser, QWidget *parent = nullptr);

    // The stored choice and what this device offers (nothing while the probe waits).
    void setState(LocalLLMBackend current, const std::optional<LocalLLMCapabilities> &caps);
    const QList<LocalLLMBackendRow *> &rows() const { return m_rows; }

private:
    [[nodiscard]] QCoro::Task<void> choose(LocalLLMBackend backend);

    Choose m_choose;
    QList<LocalLLMBackendRow *> m_rows;
};

} // namespace norvel
