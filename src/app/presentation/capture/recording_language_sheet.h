#pragma once

#include <QList>
#include <QWidget>

namespace norvel {

class PickerOptionRow;
class ProviderContainer;

// The list of the 21 recording languages, shown in a bottom sheet; a choice stores it and closes.
// The panel is at most 60 % of the window high and, except on a phone, at most 500 wide.
class RecordingLanguageSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr double maxHeightFraction = 0.6;
    static constexpr int maxWidth = 500;

    explicit RecordingLanguageSheet(ProviderContainer &container, QWidget *parent = nullptr);

    QList<PickerOptionRow *> rows() const { return m_rows; }
    QRect panelRect() const;
    void choose(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    int panelHeight() const;

    ProviderContainer &m_container;
    QWidget *m_panel;
    QList<PickerOptionRow *> m_rows;
};

} // namespace norvel
