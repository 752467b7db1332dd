/*
 * Builds the body of a sheet: a title, then a scrolling flow of chips, one per tag in the order
 * given. Each chip is a pill button labelled with the tag and its count, plus a × button.
 * ChipScroll reports a height for each width, so the area grows with its wrapped rows up to 40% of
 * the parent window's height. Clicking a pill emits tagChosen and then closes the enclosing
 * BottomSheet. The × button emits removeEverywhereRequested with the count captured when the chip
 * was built. Tags, counts and the selected state are copied in once; later changes do not reach an
 * open sheet.
 */
#include "presentation/memories/all_tags_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "presentation/memories/tag_bar.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/flow_layout.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Tall enough for every line of chips at its width, up to the limit; it scrolls beyond that.
class ChipScroll : public QScrollArea
{
public:
    ChipScroll(int limit, QWidget *parent) : QScrollArea(parent), m_limit(limit) { ThinScrollBar::install(this, 8); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const QWidget *box = widget();
        const int frame = 2 * frameWidth();
        // The content height is the flow layout's height at the width left after the frame on both
        // sides. With no widget or layout, only the frame counts.
        const int content = box && box->layout() ? box->layout()->totalHeightForWidth(std::max(0, w - frame)) : 0;
        // The height is capped at the limit, and the scroll bar takes over beyond it.
        return std::min(m_limit, content + frame);
    }
    QSize sizeHint() const override
    {
        // Before the first layout the width is 0, so the base hint's width is used to wrap the
        // chips.
        const int w = width() > 0 ? width() : QScrollArea::sizeHint().width();
        return {QScrollArea::sizeHint().width(), heightForWidth(w)};
    }

private:
    int m_limit;
};

} // namespace

QString AllTagsSheet::chipLabel(const QString &tag, int count)
{
    // The tag is set apart from the "#" and the count, so a right-to-left tag keeps its own order and
    // does not pull the count into it.
    return QLatin1Char('#') + bidiIsolate(tag) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

AllTagsSheet::AllTagsSheet(const QStringList &tags, const std::optional<QString> &filter,
                           const QMap<QString, int> &counts, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AllTagsSheet"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 24);
    v->setSpacing(14);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    QLabel *title = SheetParts::titleLabel(AppTr::t(QStringLiteral("tags")), this, 1.0);
    QFont f = title->font();
    f.setPixelSize(17);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    title->setFont(f);
    SheetParts::setTextRole(title, &EchoColors::textPrimary);
    v->addWidget(title);

    // A 900-pixel window gives 360. A window under 200 pixels tall still gets 80 from the max
    // below, and a parent without a window gives 320.
    const int limit = parent && parent->window() ? int(parent->window()->height() * 0.4) : 320;
    auto *scroll = new ChipScroll(std::max(80, limit), this);
    scroll->setObjectName(QStringLiteral("tagScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &tag : tags) {
        // A tag missing from counts shows "(0)" and reports 0 on removal.
        const int count = counts.value(tag, 0);
        auto *chip = new QWidget(box);
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto *b = new QPushButton(chipLabel(tag, count), chip);
        b->setObjectName(QStringLiteral("tagChip"));
        b->setCursor(Qt::PointingHandCursor);
        // Comparing the optional with a string is true only when a filter is set and equals this
        // tag. With no filter, no chip is selected.
        const bool selected = filter == tag;
        connect(b, &QPushButton::clicked, this, [this, tag] {
            Q_EMIT tagChosen(tag);
            // The signal goes out before the sheet closes, so its handlers run while the sheet is
            // still open. Without an enclosing BottomSheet, the sheet stays open.
            if (BottomSheet *sheet = BottomSheet::of(this))
                sheet->close();
        });
        auto *x = new QToolButton(chip);
        x->setObjectName(QStringLiteral("removeEverywhere"));
        // The pill style and the × icon depend on theme colours, so they are set inside the
        // callback given to followTheme rather than set once here.
        followTheme(chip, [b, x, selected] {
            b->setStyleSheet(TagBar::pillStyle(selected, false));
            x->setIcon(AppIcons::icon(QStringLiteral("close"), colors().textMuted, 12));
        });
        x->setAutoRaise(true);
        x->setAccessibleName(AppTr::t(QStringLiteral("remove")));
        x->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 6px; }"));
        // The count is the one captured when the sheet was built, not a live figure.
        connect(x, &QToolButton::clicked, this, [this, tag, count] { Q_EMIT removeEverywhereRequested(tag, count); });
        h->addWidget(b);
        h->addWidget(x);
        flow->addWidget(chip);
    }
    scroll->setWidget(box);
    // The sheet paints its own background; the default fills are light in either theme.
    box->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    v->addWidget(scroll);
}

QStringList AllTagsSheet::chipTexts() const
{
    QStringList out;
    for (const QPushButton *b : findChildren<QPushButton *>(QStringLiteral("tagChip")))
        out << b->text();
    return out;
}

} // namespace norvel
