/*
 * Shows a wrapped paragraph whose entity phrases are coloured by EntityHighlighter. An optional
 * round bullet sits in a 14-pixel margin of its own. The text goes into a private QTextDocument
 * once, at construction. heightForWidth lays that document out at the requested width and caches
 * up to eight heights. paintEvent fits the document to the widget's current width and draws it
 * after the bullet.
 */
#include "presentation/memories/entity_text.h"

#include "presentation/memories/entity_highlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace norvel {

EntityText::EntityText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : HeightForWidthWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_doc.setDocumentMargin(0);
    m_doc.setDefaultFont(font);
    QTextCursor cursor(&m_doc);
    QTextBlockFormat block;
    // Lines are spaced at 140 percent of their natural height.
    block.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat base;
    base.setFont(font);
    base.setForeground(color);
    EntityHighlighter::insert(cursor, text, base);
    setAccessibleName(text);
}

void EntityText::setBullet(const QColor &color)
{
    m_bullet = color;
    // The bullet changes the indent, so the layout must ask for the height again.
    updateGeometry();
    update();
}

void EntityText::fitWidth(int width) const
{
    // Setting the width lays the whole document out again, even when the width is the same.
    if (m_doc.textWidth() != width)
        m_doc.setTextWidth(width);
}

int EntityText::heightForWidth(int width) const
{
    // Layouts ask for several widths in one pass, to and fro; each new width lays the text out anew.
    const int textWidth = std::max(1, width - textIndent());
    // The cache is keyed by text width rather than widget width, so entries stay correct after
    // setBullet changes the indent.
    if (const auto known = m_heights.constFind(textWidth); known != m_heights.cend())
        return *known;
    fitWidth(textWidth);
    const int height = int(std::ceil(m_doc.size().height()));
    // When a ninth width arrives, the cache is cleared entirely rather than evicting one entry.
    // Example: widths 100 through 800 fill it, and 900 leaves it holding only 900.
    if (m_heights.size() >= kKnownHeights)
        m_heights.clear();
    m_heights.insert(textWidth, height);
    return height;
}

QSize EntityText::minimumSizeHint() const
{
    // A widget not yet wider than 40 pixels is measured as if it were 40 wide.
    return {40, heightForWidth(std::max(40, width()))};
}

void EntityText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    fitWidth(std::max(1, width() - textIndent()));
    if (m_bullet.isValid()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_bullet);
        // A 6-pixel dot is drawn 8 pixels down, then the text is moved right by the bullet margin.
        p.drawEllipse(QRectF(0, 8, 6, 6));
        p.translate(kBulletIndent, 0);
    }
    m_doc.drawContents(&p);
}

} // namespace norvel
