#pragma once

#include "core/utils/transcription_mode.h"

#include <QWidget>

namespace norvel {

// A pill that says where the audio is processed: blue for the cloud, green on the device.
class TrustSignalChip : public QWidget
{
    Q_OBJECT
public:
    explicit TrustSignalChip(QWidget *parent = nullptr);

    void setMode(TranscriptionMode mode);
    void setFontScale(double scale);
    QString text() const;
    QColor textColor() const;
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString iconName() const;
    QFont labelFont() const;

    TranscriptionMode m_mode = TranscriptionMode::whisper;
    double m_fontScale = 1.0;
};

} // namespace norvel
