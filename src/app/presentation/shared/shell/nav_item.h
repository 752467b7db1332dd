#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace norvel {

// One cell of the bottom bar: an icon over a label. The tour anchor sits on the icon-and-label block
// so a tour highlights exactly that; a tap anywhere in the cell counts.
class NavItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int iconSize = 22;
    static constexpr int labelSize = 11;

    NavItem(const QString &anchorKey, const QString &icon, const QString &label, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    QWidget *block() const { return m_block; }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    QColor labelColor() const { return m_labelColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QColor targetLabelColor() const;
    QFont labelFont() const;
    QSize blockSize() const;

    QString m_icon;
    QString m_label;
    bool m_selected = false;
    bool m_pressed = false;
    QColor m_labelColor;
    QVariantAnimation m_colorAnim;
    QWidget *m_block;
    std::function<void()> m_onTap;
};

} // namespace norvel
