#pragma once

#include <QAbstractButton>

namespace norvel {

// One choice in a picker sheet; the current one is tinted, bold and checked.
class PickerOptionRow : public QAbstractButton
{
    Q_OBJECT
public:
    PickerOptionRow(const QString &label, const QString &iconName = {}, QWidget *parent = nullptr);

    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);
    void setLabel(const QString &label);
    QString label() const { return text(); }
    // The label as drawn: elided when the row is too narrow for it.
    QString shownLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont labelFont() const;
    QRectF labelRect() const;

    QString m_iconName;
    bool m_current = false;
};

} // namespace norvel
