#pragma once

#include "services/local_llm_service.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;

namespace norvel {

class ProviderContainer;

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
    explicit LocalLLMPicker(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QCoro::Task<void> show(QWidget *context, ProviderContainer &container);

    const QList<LocalLLMBackendRow *> &rows() const { return m_rows; }

private:
    void refresh();
    [[nodiscard]] QCoro::Task<void> choose(LocalLLMBackend backend);

    ProviderContainer &m_container;
    QList<LocalLLMBackendRow *> m_rows;
};

} // namespace norvel
