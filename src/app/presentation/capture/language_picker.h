#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

namespace norvel {

class ProviderContainer;

// The recording-language chip: globe, the language's name, a drop-down arrow. A tap opens the sheet.
class LanguagePicker : public QWidget
{
    Q_OBJECT
public:
    explicit LanguagePicker(ProviderContainer &container, QWidget *parent = nullptr);

    QString text() const;
    void setFontScale(double scale);
    [[nodiscard]] QCoro::Task<void> showPicker();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QFont labelFont() const;

    ProviderContainer &m_container;
    double m_fontScale = 1.0;
};

} // namespace norvel
