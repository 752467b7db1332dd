#pragma once

#include "core/utils/recording_language.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace norvel {

// The recording-language chip: globe, the language's name, a drop-down arrow. A tap opens the sheet.
class LanguagePicker : public QWidget
{
    Q_OBJECT
public:
    explicit LanguagePicker(QWidget *parent = nullptr);

    void setLanguage(const RecordingLanguage &language);
    const RecordingLanguage &language() const { return m_language; }
    QString text() const;
    void setFontScale(double scale);
    [[nodiscard]] QCoro::Task<void> showPicker();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A row of the sheet was tapped.
    void languageChosen(const RecordingLanguage &language);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QFont labelFont() const;

    RecordingLanguage m_language;
    double m_fontScale = 1.0;
};

} // namespace norvel
