/*
 * Shows a horizontal row of pill buttons, with no scroll bars, built from a list of TagPill
 * values, and sends their clicks to the onAll, onTag and onMore callbacks. setPills rebuilds the
 * row only when the list differs or nothing has been built yet. It keeps m_pills in the same order
 * as the buttons in the layout. applyTheme and retranslate depend on that order: they pair the
 * i-th pill with the i-th button that buttons() returns. pillStyle reads the current theme colours
 * on every call, so restyling only means calling it again.
 */
#include "presentation/memories/tag_bar.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>

namespace norvel {

TagBar::TagBar(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("TagBar"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // Pills are 28 px tall inside this 30 px bar, so the row never needs to scroll vertically.
    setFixedHeight(30);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new QWidget;
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    setWidget(m_row);
    // setWidget turns the row's fill on, in a palette the style sheet resets to the light default: the
    // screen's own background shows through instead.
    m_row->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The pills keep their style sheets across republishes of the same tags: a theme switch restyles them.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &TagBar::applyTheme);
}

void TagBar::applyTheme()
{
    const QList<QAbstractButton *> all = buttons();
    // The loop stops at the shorter list, so a count mismatch between pills and buttons never
    // indexes past either one.
    for (int i = 0; i < m_pills.size() && i < all.size(); ++i)
        all[i]->setStyleSheet(pillStyle(m_pills[i].selected, m_pills[i].kind == TagPill::Kind::more));
}

QString TagBar::pillStyle(bool selected, bool more)
{
    const EchoColors &c = colors();
    QColor tint = c.border;
    QString bg, border, fg, weight = QStringLiteral("normal");
    // A selected pill uses the primary colour at 20% alpha as fill and at 50% alpha as border.
    // Both are written as #AARRGGBB so the style sheet keeps the alpha.
    if (selected) {
        QColor t = QColor::fromRgba(AppColors::primary);
        t.setAlphaF(0.2f);
        QColor b = QColor::fromRgba(AppColors::primary);
        b.setAlphaF(0.5f);
        bg = t.name(QColor::HexArgb);
        border = b.name(QColor::HexArgb);
        fg = AppColors::css(AppColors::secondary);
        weight = QStringLiteral("bold");
    } else if (more) {
        // Only the "more" pill reads the border tint, here at half alpha, with no visible border
        // line.
        tint.setAlphaF(0.5f);
        bg = tint.name(QColor::HexArgb);
        border = QStringLiteral("transparent");
        fg = c.textMuted.name();
    } else {
        bg = c.surface.name();
        border = c.border.name();
        fg = c.textSecondary.name();
    }
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3; font-size: 15px; "
                          "font-weight: %4; border-radius: 13px; padding: 2px 10px; }")
        .arg(bg, border, fg, weight);
}

void TagBar::setPills(const QList<TagPill> &pills)
{
    // An identical list is skipped only once something has been built. The first call always
    // builds, even for an empty list, and then adds just the stretch.
    if (pills == m_pills && m_layout->count() > 0)
        return;
    m_pills = pills;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // deleteLater defers deletion to the event loop, so a button whose own click led here is
        // not destroyed while its handler is still running. The stretch item has no widget and is
        // simply freed.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const TagPill &pill : pills) {
        QString label;
        // Labels come from the pill kind. For example, a "more" pill with more = 5 reads "+5", and
        // a tag "work" reads "#work".
        if (pill.kind == TagPill::Kind::all)
            label = AppTr::t(QStringLiteral("all"));
        else if (pill.kind == TagPill::Kind::more)
            label = QStringLiteral("+") + QString::number(pill.more);
        else
            label = QStringLiteral("#") + pill.tag;
        auto *b = new QPushButton(label, m_row);
        b->setObjectName(QStringLiteral("tagPill"));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(28);
        b->setStyleSheet(pillStyle(pill.selected, pill.kind == TagPill::Kind::more));
        b->setProperty("selected", pill.selected);
        // The lambda captures a copy of the pill, so it does not depend on the loop variable or on
        // m_pills, which a later setPills replaces.
        const TagPill p = pill;
        connect(b, &QPushButton::clicked, this, [this, p] {
            // Each callback is optional. A click whose callback is unset does nothing.
            if (p.kind == TagPill::Kind::all && onAll)
                onAll();
            else if (p.kind == TagPill::Kind::tag && onTag)
                onTag(p.tag);
            else if (p.kind == TagPill::Kind::more && onMore)
                onMore();
        });
        m_layout->addWidget(b);
    }
    // The trailing stretch keeps the pills packed to the left. It is not a widget, so buttons()
    // skips it.
    m_layout->addStretch(1);
}

QList<QAbstractButton *> TagBar::buttons() const
{
    QList<QAbstractButton *> out;
    // The result follows layout order, which matches the order of m_pills.
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(m_layout->itemAt(i)->widget()))
            out.append(b);
    return out;
}

void TagBar::retranslate()
{
    const QList<QAbstractButton *> all = buttons();
    // Only the "all" pill has a translated text. "#tag" and "+n" stay the same in every language.
    for (int i = 0; i < m_pills.size() && i < all.size(); ++i)
        if (m_pills[i].kind == TagPill::Kind::all)
            all[i]->setText(AppTr::t(QStringLiteral("all")));
}

} // namespace norvel
