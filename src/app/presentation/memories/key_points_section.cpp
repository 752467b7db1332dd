/*
 * Builds the key-points section: a header row with a wrapping title, a lock checkbox and a
 * three-button level switch, then a flowing bar of per-type count chips, then a column of group
 * cards. The buttons never change the section's state themselves. They only emit lockSwitched,
 * levelChosen or groupToggled, and what is shown changes only when setLocked or setContent is
 * called again. setContent restyles the header on every call, but it rebuilds the chips and cards
 * only when the points, levels, expanded set, theme brightness or language differ from the last
 * build recorded in m_shown. Group cards paint their frame from a cached tile instead of using
 * style sheets.
 */
#include "presentation/memories/key_points_section.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/memories/entity_text.h"
#include "presentation/memories/point_groups.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/flow_layout.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Turns a 0..1 alpha into the 0..255 integer cssRgba takes, truncating: 0.12 gives int(30.6) = 30
// and 0.15 gives int(38.25) = 38.
QString rgba(QRgb c, double alpha)
{
    return AppColors::cssRgba(c, int(alpha * 255));
}

// Groups are rebuilt from inside their own header's tap, so old widgets are detached and deleted later.
void discard(QLayout *layout)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop. Hiding and unparenting
    // take each widget off the screen and out of the layout at once, while the deletion itself
    // waits for the event loop. The layout item is deleted immediately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QLabel *plain(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text, so whatever a label is given is shown literally and never parsed as rich text.
    l->setTextFormat(Qt::PlainText);
    SheetParts::alignLeading(l); // beside the lock and the group icons in every script
    return l;
}

// The header of a group: a tap anywhere opens or closes it.
class GroupHeader : public QWidget
{
public:
    GroupHeader(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Only a release inside the header counts, so a press dragged off the header and released
        // elsewhere does nothing. The press position is never checked.
        if (rect().contains(e->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A group's card: surface, hairline border and the type's colour down the left edge. Painted, since
// a style sheet on the card would style every point inside it as well, and that is slow for many points;
// and painted from a small nine-part tile, as stroking a tall rounded outline on every frame is not free.
class GroupBox : public QWidget
{
public:
    // The stripe colour is fixed when the card is built; surface and border colours are read from
    // the theme at every paint.
    GroupBox(const QColor &stripe, QWidget *parent) : QWidget(parent), m_stripe(stripe) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const EchoColors &c = colors();
        const qreal dpr = devicePixelRatioF();
        // The tile is rebuilt only when the theme's surface or border colour changes or the device
        // pixel ratio changes, for example on a move to another screen. Otherwise every paint
        // reuses it.
        if (m_tile.isNull() || m_surface != c.surface || m_border != c.border || m_tile.devicePixelRatio() != dpr) {
            m_surface = c.surface;
            m_border = c.border;
            m_tile = tile(dpr);
        }
        // Corners and edges come from the tile; the inside is one plain fill, cheaper than a stretched
        // copy of the tile's middle.
        QPainter p(this);
        // With kEdge 11, side is 24 and mid is 2, so each stretched edge is drawn from a 2-pixel
        // strip of the tile. On a 300-wide card the top edge stretches tile columns 11..13 across
        // 278 pixels.
        const int w = width(), h = height(), e = kEdge, side = 2 * kEdge + 2, mid = side - 2 * e;
        const auto part = [&](int x, int y, int pw, int ph, int sx, int sy, int sw, int sh) {
            // The destination is in logical pixels and the tile in device pixels, so only the
            // source rect is scaled by dpr.
            p.drawPixmap(QRectF(x, y, pw, ph), m_tile, QRectF(sx * dpr, sy * dpr, sw * dpr, sh * dpr));
        };
        // The four corners are copied one to one, e by e pixels each.
        part(0, 0, e, e, 0, 0, e, e);
        part(w - e, 0, e, e, side - e, 0, e, e);
        part(0, h - e, e, e, 0, side - e, e, e);
        part(w - e, h - e, e, e, side - e, side - e, e, e);
        // Top and bottom edges stretch horizontally, left and right edges vertically. The 3-pixel
        // stripe lies inside the left e columns, so the left edge carries it down the full height
        // and the interior fill never covers it.
        part(e, 0, w - 2 * e, e, e, 0, mid, e);
        part(e, h - e, w - 2 * e, e, e, side - e, mid, e);
        part(0, e, e, h - 2 * e, 0, e, e, mid);
        part(w - e, e, e, h - 2 * e, side - e, e, e, mid);
        p.fillRect(QRect(e, e, w - 2 * e, h - 2 * e), m_surface);
    }

private:
    static constexpr int kRadius = 10;
    // One pixel more than the radius, so a corner piece holds the whole arc together with its
    // half-pixel stroke.
    static constexpr int kEdge = kRadius + 1;

    QPixmap tile(qreal dpr) const
    {
        const int side = 2 * kEdge + 2;
        // The pixmap is sized in device pixels and given the ratio, so painting into it uses
        // logical coordinates.
        QPixmap pm(QSize(side, side) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Inset by half a pixel so the 1-pixel stroke falls on whole pixels inside the tile.
        shape.addRoundedRect(QRectF(0, 0, side, side).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.fillPath(shape, m_surface);
        p.save();
        // Clipping to the rounded shape makes the stripe follow the left corners' curve. restore
        // drops the clip before the border is stroked on top of the fill and the stripe.
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, 3, side), m_stripe);
        p.restore();
        p.setPen(QPen(m_border, 1));
        p.drawPath(shape);
        return pm;
    }

    QColor m_stripe;
    QColor m_surface;
    QColor m_border;
    QPixmap m_tile;
};

void setTextLook(QLabel *label, const QColor &color, QFont::Weight weight)
{
    // Colour goes through the palette's WindowText role and weight through a copy of the label's
    // own font, so the label keeps its other font settings.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    QFont f = label->font();
    f.setWeight(weight);
    label->setFont(f);
}

} // namespace

KeyPointsSection::KeyPointsSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KeyPointsSection"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto *header = new QWidget(this);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    m_title = plain(QString(), header);
    m_title->setWordWrap(true); // rather than push the toggle past a narrow window's edge
    h->addWidget(m_title, 1);
    m_lock = new QToolButton(header);
    m_lock->setObjectName(QStringLiteral("detailLevelLock"));
    m_lock->setFixedSize(20, 20);
    m_lock->setCursor(Qt::PointingHandCursor);
    // The request is the opposite of m_locked, which only setLocked changes: with m_locked false,
    // a click asks for true.
    connect(m_lock, &QToolButton::clicked, this, [this] { Q_EMIT lockSwitched(!m_locked); });
    h->addWidget(m_lock);
    auto *toggle = new QWidget(header);
    toggle->setObjectName(QStringLiteral("detailLevelToggle"));
    // Wider only where the level names need it.
    toggle->setMinimumWidth(220);
    // Minimum lets the toggle grow past 220 but never shrink below it.
    toggle->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto *th = new QHBoxLayout(toggle);
    th->setContentsMargins(2, 2, 2, 2);
    th->setSpacing(2);
    // Buttons 0..2 emit their own index. refreshChrome labels them with keys in the same order.
    for (int i = 0; i < 3; ++i) {
        m_levels[i] = new QToolButton(toggle);
        m_levels[i]->setObjectName(QStringLiteral("detailLevel%1").arg(i));
        m_levels[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_levels[i]->setCursor(Qt::PointingHandCursor);
        connect(m_levels[i], &QToolButton::clicked, this, [this, i] { Q_EMIT levelChosen(i); });
        th->addWidget(m_levels[i]);
    }
    h->addWidget(toggle);
    v->addWidget(header);

    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("pointSummaryBar"));
    // m_summary owns the flow layout. setContent gets it back through layout().
    new FlowLayout(m_summary, 6, 6);
    v->addWidget(m_summary);

    m_groups = new QWidget(this);
    m_groupsLayout = new QVBoxLayout(m_groups);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(8);
    v->addWidget(m_groups);
}

void KeyPointsSection::setLocked(bool locked)
{
    m_locked = locked;
    refreshChrome();
}

void KeyPointsSection::refreshChrome()
{
    // Colours and translations are read afresh on each call, so a theme or language switch shows
    // at the next setLocked or setContent.
    const EchoColors &c = colors();
    m_title->setText(AppTr::t(QStringLiteral("keyPoints")));
    m_title->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; letter-spacing: 1px;").arg(c.textTertiary.name()));
    const bool locked = m_locked;
    m_lock->setToolTip(
        AppTr::t(locked ? QStringLiteral("detailLevelLockedHint") : QStringLiteral("detailLevelUnlockedHint")));
    m_lock->setIcon(locked ? AppIcons::icon(QStringLiteral("check"), QColor::fromRgba(AppColors::white), 14) : QIcon());
    // setChecked mirrors m_locked, overriding whatever checked state the click itself toggled.
    m_lock->setCheckable(true);
    m_lock->setChecked(locked);
    m_lock->setStyleSheet(locked ? QStringLiteral("QToolButton { background: %1; border: none; border-radius: 4px; }")
                                       .arg(AppColors::css(AppColors::secondary))
                                 : QStringLiteral("QToolButton { background: transparent; border: 1.5px solid %1; "
                                                  "border-radius: 4px; }")
                                       .arg(c.border.name()));
    static const char *keys[] = {"essential", "standard", "full"};
    for (int i = 0; i < 3; ++i) {
        m_levels[i]->setText(AppTr::t(QString::fromLatin1(keys[i])));
        m_levels[i]->setCheckable(true);
        // Only the button whose index equals m_level is checked and gets the gradient. m_level is
        // 1 until setContent sets it, and with a value outside 0..2 no button is checked.
        m_levels[i]->setChecked(i == m_level);
        m_levels[i]->setStyleSheet(
            i == m_level
                ? QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; border-radius: 8px; "
                                 "padding: 4px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                 "stop:0 %2, stop:1 %3); }")
                      .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::primary),
                           AppColors::css(AppColors::purple600))
                : QStringLiteral("QToolButton { color: %1; border: none; border-radius: 8px; padding: 4px; "
                                 "background: transparent; }")
                      .arg(c.textSecondary.name()));
    }
}

void KeyPointsSection::setContent(const QList<MeetingPoint> &points, int detailLevel, int generatedLevel,
                                  const QSet<QString> &expandedGroups)
{
    // The level is stored before refreshChrome so the toggle follows it even when the rebuild
    // below is skipped.
    m_level = detailLevel;
    refreshChrome();
    // Every change of the note refreshes the screen; the points are rebuilt only when what they show changed.
    const Shown shown{points,
                      detailLevel,
                      generatedLevel,
                      expandedGroups,
                      ThemeController::instance().current().brightness,
                      AppTr::currentLanguage()};
    // m_shown is empty on the first call, so the first call always builds.
    if (m_shown && *m_shown == shown)
        return;
    m_shown = shown;
    const EchoColors &c = colors();
    // Chips and cards both follow the order of the groups as returned.
    const auto groups = PointGroups::build(points, detailLevel, generatedLevel);

    // Summary bar.
    auto *flow = static_cast<FlowLayout *>(m_summary->layout());
    discard(flow);
    for (const auto &g : groups) {
        const QRgb color = PointGroups::colorOf(g.type);
        auto *chip = new QWidget(m_summary);
        // The per-type object name is the selector in the style sheet, so the background applies
        // to the chip alone and not to its child labels.
        chip->setObjectName(QStringLiteral("pointChip_") + g.type);
        // Without this attribute a plain QWidget does not paint a style-sheet background.
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(
            QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(chip->objectName(), rgba(color, 0.12)));
        auto *ch = new QHBoxLayout(chip);
        ch->setContentsMargins(8, 4, 10, 4);
        ch->setSpacing(4);
        auto *icon = new QLabel(chip);
        icon->setPixmap(AppIcons::pixmap(PointGroups::iconOf(g.type), QColor::fromRgba(color), 14));
        // Count, then a space, then the translated type label.
        auto *text = plain(g.countText() + QLatin1Char(' ') + AppTr::t(PointGroups::labelKeyOf(g.type)), chip);
        text->setObjectName(QStringLiteral("chipText"));
        text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(QColor::fromRgba(color).name()));
        ch->addWidget(icon);
        ch->addWidget(text);
        flow->addWidget(chip);
    }

    // Groups.
    discard(m_groupsLayout);
    for (const auto &g : groups) {
        const QRgb color = PointGroups::colorOf(g.type);
        const QColor qc = QColor::fromRgba(color);
        // A group is open only when its type is in expandedGroups.
        const bool open = expandedGroups.contains(g.type);
        auto *box = new GroupBox(qc, m_groups);
        box->setObjectName(QStringLiteral("pointGroup_") + g.type);
        box->setProperty("open", open);
        auto *bv = new QVBoxLayout(box);
        bv->setContentsMargins(12, 10, 12, 10);
        bv->setSpacing(8);
        // Copied out of g so the lambda holds its own QString after the loop moves on.
        const QString type = g.type;
        // A tap only emits groupToggled; the card opens or closes on the next setContent with a
        // changed expanded set.
        auto *header = new GroupHeader([this, type] { Q_EMIT groupToggled(type); }, box);
        header->setObjectName(QStringLiteral("groupHeader"));
        auto *hh = new QHBoxLayout(header);
        hh->setContentsMargins(0, 0, 0, 0);
        hh->setSpacing(8);
        auto *tile = new QLabel(header);
        tile->setFixedSize(26, 26);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(AppIcons::pixmap(PointGroups::iconOf(g.type), qc, 15));
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(rgba(color, 0.15)));
        auto *label = plain(AppTr::t(PointGroups::labelKeyOf(g.type)), header);
        setTextLook(label, c.textPrimary, QFont::DemiBold);
        auto *count = plain(g.countText(), header);
        count->setObjectName(QStringLiteral("groupCount"));
        setTextLook(count, qc, QFont::Bold);
        auto *chevron = new QLabel(header);
        chevron->setPixmap(
            AppIcons::pixmap(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), c.textTertiary, 18));
        hh->addWidget(tile);
        hh->addWidget(label);
        hh->addWidget(count);
        hh->addStretch(1);
        hh->addWidget(chevron);
        bv->addWidget(header);
        // Closed groups get only a header; point widgets exist only for open groups, in a copy of
        // the section font set to 15 pixels.
        if (open) {
            QFont f = font();
            f.setPixelSize(15);
            for (const MeetingPoint &p : g.shown) {
                auto *text = new EntityText(p.text, f, c.textPrimary, box);
                text->setObjectName(QStringLiteral("pointText"));
                text->setBullet(qc);
                bv->addWidget(text);
            }
        }
        m_groupsLayout->addWidget(box);
    }
}

} // namespace norvel
