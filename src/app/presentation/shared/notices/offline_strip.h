#pragma once

#include <QWidget>

class QLabel;

namespace norvel {

// "Offline — some features unavailable" on an orange band; the home shell shows it only while the
// device is known to be offline.
class OfflineStrip : public QWidget
{
    Q_OBJECT
public:
    explicit OfflineStrip(QWidget *parent = nullptr);
    void retranslate();
    QString text() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_text;
};

} // namespace norvel
