#pragma once

#include "presentation/shared/kit/height_for_width_widget.h"

#include <QHash>
#include <QTextDocument>

namespace norvel {

// A wrapped paragraph of outside text whose money, date and metric phrases are coloured. The text is
// only ever inserted as text, never read as markup.
class EntityText : public HeightForWidthWidget
{
    Q_OBJECT
public:
    EntityText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // A round bullet of this colour before the text, in a margin of its own: a point list then needs no
    // row, dot and layout widgets per point.
    void setBullet(const QColor &color);
    const QTextDocument &document() const { return m_doc; }

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void fitWidth(int width) const;

    int textIndent() const { return m_bullet.isValid() ? kBulletIndent : 0; }

    static constexpr int kBulletIndent = 14;
    static constexpr int kKnownHeights = 8;
    QString m_text;
    QColor m_bullet;
    mutable QTextDocument m_doc;
    // The text's height at each width asked for lately; the text never changes.
    mutable QHash<int, int> m_heights;
};

} // namespace norvel
