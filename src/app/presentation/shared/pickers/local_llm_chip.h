#pragma once

#include "services/local_llm_service.h"

#include <QAbstractButton>

namespace norvel {

// The chosen AI back end as a small chip; its owner opens the back-end picker on a tap. The on-device look
// shows when the effective back end is the on-device model; the label follows the choice itself.
class LocalLLMChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LocalLLMChip(QWidget *parent = nullptr);

    // The label is read again in the UI language of the moment.
    void setChoice(LocalLLMBackend choice, bool onDeviceLook);
    bool hasOnDeviceLook() const { return m_onDevice; }
    QString label() const { return text(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_onDevice = false;
};

} // namespace norvel
