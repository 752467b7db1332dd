#pragma once

#include <QAbstractButton>
#include <QColor>

namespace norvel {

// A tappable row of a share or export sheet: an icon in its colour, a title, an optional subtitle and,
// when asked for, a chevron. The whole row is the target.
class ExportOptionRow : public QAbstractButton
{
    Q_OBJECT
public:
    // An invalid color draws the icon in the theme's secondary text colour, following theme changes.
    ExportOptionRow(const QString &iconName, const QColor &color, const QString &title, const QString &subtitle,
                    bool chevron, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString iconName() const { return m_icon; }
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    QColor m_color;
    QString m_title;
    QString m_subtitle;
    bool m_chevron;
};

} // namespace norvel
