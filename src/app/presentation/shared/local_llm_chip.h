#pragma once

#include <QAbstractButton>

namespace norvel {

class ProviderContainer;

// The chosen AI back end as a small chip; a tap opens the back-end picker. The on-device look shows when
// the effective back end is the on-device model; the label follows the choice itself.
class LocalLLMChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LocalLLMChip(ProviderContainer &container, QWidget *parent = nullptr);

    bool hasOnDeviceLook() const;
    QString label() const { return text(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();

    ProviderContainer &m_container;
};

} // namespace norvel
