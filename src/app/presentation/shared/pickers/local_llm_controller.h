#pragma once

#include "config/local_llm_collaborators.h"
#include "services/local_llm_service.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class QWidget;

namespace norvel {

class LocalLLMChip;
class LocalLLMPicker;

// The AI back end without widgets: the choice, what this device offers, and the look of the chip.
class LocalLLMController : public QObject
{
    Q_OBJECT
public:
    explicit LocalLLMController(LocalLLMCollaborators with, QObject *parent = nullptr);

    // A controller for the chip, owned by it, that keeps it current; a tap on it opens the picker.
    static LocalLLMController *attach(LocalLLMChip *chip, LocalLLMCollaborators with);

    LocalLLMBackend choice() const;
    std::optional<LocalLLMCapabilities> capabilities() const;
    // The effective back end is the on-device model (auto resolved once the capabilities are known).
    bool onDeviceLook() const;
    // Stores the choice; completes once written.
    [[nodiscard]] QCoro::Task<void> choose(LocalLLMBackend backend);

    void bindChip(LocalLLMChip *chip);
    void bindPicker(LocalLLMPicker *picker);
    // The picker over the window of context; completes when it closes.
    [[nodiscard]] QCoro::Task<void> showPicker(QWidget *context);

Q_SIGNALS:
    // The choice, the capabilities or the UI language changed.
    void changed();

private:
    LocalLLMCollaborators m_with;
};

} // namespace norvel
