#pragma once

#include "core/utils/recording_language.h"

#include <QList>
#include <QWidget>

namespace norvel {

class PickerOptionRow;

// The list of the 21 recording languages, shown in a bottom sheet; a choice is announced and closes it.
// The panel is at most 60 % of the window high and, except on a phone, at most 500 wide.
class RecordingLanguageSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr double maxHeightFraction = 0.6;
    static constexpr int maxWidth = 500;

    // current: the id of the language marked as chosen.
    explicit RecordingLanguageSheet(const QString &current, QWidget *parent = nullptr);

    QList<PickerOptionRow *> rows() const { return m_rows; }
    QRect panelRect() const;
    void choose(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void languageChosen(const RecordingLanguage &language);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    int panelHeight() const;

    QWidget *m_panel;
    QList<PickerOptionRow *> m_rows;
};

} // namespace norvel
