#pragma once

#include "core/utils/transcription_mode.h"

#include <QWidget>

class QLabel;

namespace norvel {

// The small print under the mode selector: what the chosen mode does, and a caveat where it has one.
class ModeDescription : public QWidget
{
    Q_OBJECT
public:
    explicit ModeDescription(QWidget *parent = nullptr);

    void setMode(TranscriptionMode mode);
    void setFontScale(double scale);
    void retranslate();

    QString firstLine() const;
    QString secondLine() const; // empty when the mode has none

private:
    QLabel *m_icon1;
    QLabel *m_text1;
    QWidget *m_row2;
    QLabel *m_icon2;
    QLabel *m_text2;
    TranscriptionMode m_mode = TranscriptionMode::whisper;
    double m_fontScale = 1.0;
};

} // namespace norvel
