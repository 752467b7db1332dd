#include "presentation/memories/meeting_note_card.h"

#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "core/l10n/app_tr.h"
#include "core/theme/category_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/mini_waveform.h"
#include "core/utils/relative_time.h"
#include "core/utils/unawaited.h"
#include "data/models/note_card_text.h"
#include "presentation/shared/app_icons.h"
#include "presentation/shared/busy_spinner.h"
#include "presentation/shared/flow_layout.h"
#include "presentation/shared/transcription_mode_ui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace norvel {

namespace {

constexpr QRgb kAccent = 0xFFF87171;
constexpr QRgb kSelected = 0xFFDC2626;
constexpr QRgb kAmber = 0xFFFBBF24;
constexpr QRgb kBlue = 0xFF60A5FA;

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

QLabel *text(const QString &s, const QColor &color, int px, QWidget *parent, const QString &name = {},
             bool bold = false)
{
    auto *l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText); // note text is never markup
    if (!name.isEmpty())
        l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(px);
    if (bold)
        f.setWeight(QFont::DemiBold);
    l->setFont(f);
    // A palette, not a style sheet: cards are built while the list scrolls, and style sheets are slow to apply.
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

QLabel *icon(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(AppIcons::pixmap(name, color, size, parent->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

// A one-line text cut with an ellipsis at maxWidth.
void elide(QLabel *label, int maxWidth)
{
    if (maxWidth <= 0)
        return;
    const QString full = label->text();
    label->setToolTip(full);
    label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, maxWidth));
    label->setProperty("fullText", full);
}

QString fullText(const QLabel *label)
{
    const QVariant v = label->property("fullText");
    return v.isValid() ? v.toString() : label->text();
}

QWidget *row(QWidget *parent, int spacing = 6)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return w;
}

// Icon and one-line text; the badge adds a tinted rounded background.
QWidget *metaBit(const QString &iconName, const QString &s, const QColor &color, QWidget *parent, const QString &name,
                 int maxWidth = 0, bool badge = false)
{
    auto *w = row(parent, 4);
    if (badge) {
        w->setObjectName(QStringLiteral("badge"));
        w->setAttribute(Qt::WA_StyledBackground);
        w->setStyleSheet(QStringLiteral("#badge { background: %1; border-radius: 6px; }")
                             .arg(withAlpha(color, 0.1).name(QColor::HexArgb)));
        w->layout()->setContentsMargins(6, 2, 6, 2);
    }
    w->layout()->addWidget(icon(iconName, color, 10, w));
    QLabel *l = text(s, color, 11, w, name);
    elide(l, maxWidth);
    w->layout()->addWidget(l);
    return w;
}

QToolButton *iconButton(const QString &iconName, const QColor &color, const QString &a11y, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(AppIcons::icon(iconName, color, 20));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(a11y);
    b->setToolTip(a11y);
    return b;
}

// Five decorative bars, stable for a note.
class WaveformBars : public QWidget
{
public:
    WaveformBars(const QString &seed, const QColor &color, QWidget *parent)
        : QWidget(parent), m_bytes(MiniWaveform::bytes(seed)), m_color(color)
    {
        setFixedSize(14, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        const double barW = 1.6;
        const double step = (width() - barW) / 4.0;
        for (int i = 0; i < 5; ++i) {
            const double h = MiniWaveform::heightFactor(m_bytes[i]) * height();
            p.drawRoundedRect(QRectF(i * step, (height() - h) / 2.0, barW, h), 1, 1);
        }
    }

private:
    std::array<quint8, 5> m_bytes;
    QColor m_color;
};

} // namespace

MeetingNoteCard::MeetingNoteCard(ProviderContainer &container, QWidget *parent) : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("MeetingNoteCard"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 14, 14, 14);
    m_layout->setSpacing(0);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (onLongPress)
            onLongPress();
    });
}

void MeetingNoteCard::setNote(const MeetingNote &note, bool selectionMode, bool isSelected)
{
    if (m_built && note.isSameValue(m_note) && selectionMode == m_selectionMode && isSelected == m_selected)
        return;
    m_note = note;
    m_selectionMode = selectionMode;
    m_selected = isSelected;
    build();
}

void MeetingNoteCard::build()
{
    m_built = true;
    ++m_builds;
    if (m_content) {
        // Later: one of its buttons may be the one whose click led here.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_layout->addWidget(m_content);
    auto *v = new QVBoxLayout(m_content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    const EchoColors &c = colors();
    const MeetingNote &n = m_note;
    const QColor accent = QColor::fromRgba(kAccent);
    const CategoryColor cat = categoryColorFor(n.category());
    const auto counts = NoteCardText::countPoints(n.points());
    const int windowWidth = window() ? window()->width() : 400;
    const QString title = n.title() ? *n.title() : AppTr::t(QStringLiteral("untitledMeeting"));
    setAccessibleName(title);

    // 1. Processing row and progress.
    if (n.processing()) {
        QWidget *r = row(m_content);
        r->layout()->addWidget(new BusySpinner(r, 14, accent));
        QLabel *stage = text(n.processingStage().value_or(AppTr::t(QStringLiteral("processingNote"))), accent, 13, r,
                             QStringLiteral("stage"));
        stage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        static_cast<QHBoxLayout *>(r->layout())->addWidget(stage, 1);
        if (n.id()) {
            QToolButton *cancel = iconButton(QStringLiteral("close"), accent, AppTr::t(QStringLiteral("cancel")), r);
            cancel->setObjectName(QStringLiteral("cancelProcessing"));
            const QString id = *n.id();
            connect(cancel, &QToolButton::clicked, this,
                    [this, id] { m_container.read(backgroundProcessingProvider).cancel(id); });
            r->layout()->addWidget(cancel);
        }
        v->addWidget(r);
        if (n.processingProgress()) {
            auto *bar = new QProgressBar(m_content);
            bar->setObjectName(QStringLiteral("progress"));
            bar->setRange(0, 1000);
            bar->setValue(int(std::clamp(*n.processingProgress(), 0.0, 1.0) * 1000));
            bar->setTextVisible(false);
            bar->setFixedHeight(3);
            bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                              "QProgressBar::chunk { background: %2; }")
                                   .arg(c.border.name(), accent.name()));
            v->addWidget(bar);
        }
    } else if (n.processingStage() && !n.processingStage()->isEmpty()) {
        // 2. A finished job's failure, time-out or cancellation.
        QWidget *r = row(m_content);
        r->layout()->addWidget(icon(n.processingCancelled() ? QStringLiteral("block") : QStringLiteral("error"),
                                    c.textTertiary, 14, r));
        QLabel *stage = text(*n.processingStage(), c.textTertiary, 13, r, QStringLiteral("stage"));
        stage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        static_cast<QHBoxLayout *>(r->layout())->addWidget(stage, 1);
        v->addWidget(r);
    }

    // 3. AI chip.
    if (!n.processing() && counts.actions + counts.decisions > 0) {
        QWidget *chip = row(m_content, 4);
        chip->setObjectName(QStringLiteral("aiChipBox"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#aiChipBox { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                           "stop:0 #EEF2FF, stop:1 #F5F3FF); border: 1px solid %1; border-radius: 10px; }")
                                .arg(withAlpha(QColor::fromRgba(0xFF6366F1), 0.18).name(QColor::HexArgb)));
        chip->layout()->setContentsMargins(8, 3, 10, 3);
        chip->layout()->addWidget(icon(QStringLiteral("sparkle"), QColor::fromRgba(0xFF6366F1), 12, chip));
        chip->layout()->addWidget(text(NoteCardText::aiChipLabel(counts.decisions, counts.actions),
                                       QColor::fromRgba(0xFF4338CA), 12, chip, QStringLiteral("aiChip"), true));
        auto *holder = row(m_content);
        holder->layout()->addWidget(chip);
        static_cast<QHBoxLayout *>(holder->layout())->addStretch(1);
        v->addWidget(holder);
    }

    // 4. Title row.
    {
        QWidget *r = row(m_content, 8);
        auto *h = static_cast<QHBoxLayout *>(r->layout());
        if (m_selectionMode) {
            QLabel *mark = m_selected ? icon(QStringLiteral("check_circle_filled"), QColor::fromRgba(kSelected), 22, r)
                                      : icon(QStringLiteral("radio_unchecked"), c.textMuted, 22, r);
            mark->setObjectName(QStringLiteral("selectionMark"));
            h->addWidget(mark, 0, Qt::AlignTop);
        } else if (n.pinned()) {
            QLabel *pin = icon(QStringLiteral("pin"), accent, 14, r);
            pin->setObjectName(QStringLiteral("pinnedMark"));
            h->addWidget(pin, 0, Qt::AlignTop);
        }
        m_title = text(title, n.processing() ? c.textTertiary : c.textPrimary, 17, r, QStringLiteral("title"), true);
        m_title->setWordWrap(true);
        h->addWidget(m_title, 1);
        if (!m_selectionMode) {
            QToolButton *pin = iconButton(n.pinned() ? QStringLiteral("pin") : QStringLiteral("pin_outline"),
                                          n.pinned() ? accent : c.textMuted,
                                          AppTr::t(n.pinned() ? QStringLiteral("unpinNote") : QStringLiteral("pinNote")), r);
            pin->setObjectName(QStringLiteral("pinToggle"));
            connect(pin, &QToolButton::clicked, this, [this] {
                if (onPinToggle)
                    onPinToggle();
            });
            QToolButton *star = iconButton(n.starred() ? QStringLiteral("star") : QStringLiteral("star_outline"),
                                           n.starred() ? QColor::fromRgba(kAmber) : c.textMuted,
                                           AppTr::t(n.starred() ? QStringLiteral("a11yUnstarNote")
                                                                : QStringLiteral("a11yStarNote")),
                                           r);
            star->setObjectName(QStringLiteral("starToggle"));
            connect(star, &QToolButton::clicked, this, [this] {
                if (onStarToggle)
                    onStarToggle();
            });
            h->addWidget(pin, 0, Qt::AlignTop);
            h->addWidget(star, 0, Qt::AlignTop);
        }
        v->addWidget(r);
    }

    // 5. Summary, two lines at most.
    if (n.summary() && !n.summary()->isEmpty()) {
        QLabel *summary = text(*n.summary(), c.textSecondary, 15, m_content, QStringLiteral("summary"));
        summary->setWordWrap(true);
        const int lineH = summary->fontMetrics().lineSpacing();
        summary->setMaximumHeight(lineH * 2);
        summary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        v->addWidget(summary);
    }

    // 6. Local-only marker.
    if (n.localOnly()) {
        QWidget *r = row(m_content, 4);
        r->layout()->addWidget(icon(QStringLiteral("cloud_off"), c.textTertiary, 12, r));
        QLabel *l = text(AppTr::t(QStringLiteral("localOnlyNotSynced")), c.textTertiary, 12, r, QStringLiteral("localOnly"));
        QFont f = l->font();
        f.setItalic(true);
        l->setFont(f);
        static_cast<QHBoxLayout *>(r->layout())->addWidget(l, 1);
        v->addWidget(r);
    }

    // 7. Tags, each removable at once.
    if (!n.processing() && !n.tags().isEmpty()) {
        auto *box = new QWidget(m_content);
        auto *flow = new FlowLayout(box, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &tag : n.tags()) {
            QWidget *chip = row(box, 2);
            chip->setObjectName(QStringLiteral("tagChip"));
            chip->setAttribute(Qt::WA_StyledBackground);
            chip->setStyleSheet(QStringLiteral("#tagChip { background: %1; border-radius: 8px; }")
                                    .arg(withAlpha(c.border, 0.6).name(QColor::HexArgb)));
            chip->layout()->setContentsMargins(8, 2, 4, 2);
            QLabel *l = text(tag, c.textSecondary, 12, chip, QStringLiteral("tag"));
            elide(l, int(windowWidth * 0.6));
            chip->layout()->addWidget(l);
            QToolButton *x = iconButton(QStringLiteral("close"), c.textMuted, AppTr::t(QStringLiteral("remove")), chip);
            x->setObjectName(QStringLiteral("removeTag"));
            x->setIconSize(QSize(10, 10));
            connect(x, &QToolButton::clicked, this, [this, tag] {
                if (!m_note.id())
                    return;
                QStringList rest = m_note.tags();
                rest.removeAll(tag);
                unawaited(m_container.read(meetingNotesProvider).updateNote(*m_note.id(), MeetingNote::Changes{.tags = rest}));
            });
            chip->layout()->addWidget(x);
            flow->addWidget(chip);
        }
        v->addWidget(box);
    }

    // 8. Point badges: actions first.
    if (!n.points().isEmpty() && counts.actions + counts.decisions > 0) {
        QWidget *r = row(m_content, 6);
        if (counts.actions > 0)
            r->layout()->addWidget(metaBit(QStringLiteral("check_circle"), NoteCardText::actionsBadge(counts.actions),
                                           QColor::fromRgba(kAmber), r, QStringLiteral("badge"), 0, true));
        if (counts.decisions > 0)
            r->layout()->addWidget(metaBit(QStringLiteral("gavel"), NoteCardText::decisionsBadge(counts.decisions),
                                           QColor::fromRgba(kBlue), r, QStringLiteral("badge"), 0, true));
        static_cast<QHBoxLayout *>(r->layout())->addStretch(1);
        v->addWidget(r);
    }

    // 9. Where the transcript came from.
    if (TranscriptionModeUi::hasSourceInfo(!n.points().isEmpty(), n.transcriptionMode())) {
        QWidget *r = row(m_content, 10);
        const QString mode = n.transcriptionMode().value_or(QString());
        if (TranscriptionModeUi::hasSourceInfo(false, n.transcriptionMode())) {
            const QString iconName = mode == QLatin1String("speechToText") ? QStringLiteral("smartphone")
                                     : mode == QLatin1String("whisper")    ? QStringLiteral("chip")
                                                                           : QStringLiteral("cloud");
            r->layout()->addWidget(metaBit(iconName, TranscriptionModeUi::labelFor(n.transcriptionMode()), c.textMuted,
                                           r, QStringLiteral("source")));
        }
        if (!n.points().isEmpty())
            r->layout()->addWidget(metaBit(QStringLiteral("sparkle"), AppTr::t(QStringLiteral("aiExtracted")), accent, r,
                                           QStringLiteral("aiExtracted")));
        static_cast<QHBoxLayout *>(r->layout())->addStretch(1);
        v->addWidget(r);
    }

    // 10. Footer.
    {
        auto *box = new QWidget(m_content);
        auto *flow = new FlowLayout(box, 10, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        QLabel *catChip = text(categoryLabelFor(n.category()), cat.foreground, 11, box, QStringLiteral("category"), true);
        catChip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 8px;")
                                   .arg(cat.foreground.name(QColor::HexArgb), cat.background.name(QColor::HexArgb)));
        flow->addWidget(catChip);
        if (!n.participants().isEmpty())
            flow->addWidget(metaBit(QStringLiteral("people"), NoteCardText::participantsLine(n.participants()),
                                    c.textTertiary, box, QStringLiteral("participants"), int(windowWidth * 0.5)));
        if (const auto duration = NoteCardText::durationLabel(n.durationSeconds())) {
            QWidget *r = row(box, 4);
            const QString seed = n.id() ? *n.id() : n.title().value_or(QString());
            r->layout()->addWidget(new WaveformBars(seed, withAlpha(cat.foreground, 0.55), r));
            r->layout()->addWidget(text(*duration, c.textMuted, 11, r, QStringLiteral("duration")));
            flow->addWidget(r);
        }
        const std::optional<DateTime> &when = n.recordedAt() ? n.recordedAt() : n.createdDate();
        flow->addWidget(metaBit(QStringLiteral("schedule"), when ? relativeTimeSince(*when, Clock::nowUs()) : QString(),
                                c.textMuted, box, QStringLiteral("time")));
        v->addWidget(box);
    }
    updateGeometry();
    update();
}

QString MeetingNoteCard::findText(const QString &name) const
{
    const auto *l = findChild<QLabel *>(name);
    return l ? fullText(l) : QString();
}

QString MeetingNoteCard::titleText() const
{
    return m_title ? m_title->text() : QString();
}
QString MeetingNoteCard::aiChipText() const
{
    return findText(QStringLiteral("aiChip"));
}
QStringList MeetingNoteCard::badgeTexts() const
{
    QStringList out;
    for (const QLabel *l : findChildren<QLabel *>(QStringLiteral("badge")))
        out << l->text();
    return out;
}
QString MeetingNoteCard::participantsText() const
{
    return findText(QStringLiteral("participants"));
}
QString MeetingNoteCard::durationText() const
{
    return findText(QStringLiteral("duration"));
}
QString MeetingNoteCard::timeText() const
{
    return findText(QStringLiteral("time"));
}
QStringList MeetingNoteCard::tagTexts() const
{
    QStringList out;
    for (const QLabel *l : findChildren<QLabel *>(QStringLiteral("tag")))
        out << fullText(l);
    return out;
}

int MeetingNoteCard::heightForWidth(int w) const
{
    return m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(w) : m_layout->totalSizeHint().height();
}

QSize MeetingNoteCard::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void MeetingNoteCard::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(r, 16, 16);
    p.fillPath(shape, c.surface);
    p.save();
    p.setClipPath(shape);
    const QColor stripe = m_note.processing() ? QColor::fromRgba(kAccent)
                                              : withAlpha(categoryColorFor(m_note.category()).foreground, 0.6);
    p.fillRect(QRectF(r.left(), r.top(), 3, r.height()), stripe);
    p.restore();
    if (m_selected)
        p.setPen(QPen(QColor::fromRgba(kSelected), 2));
    else
        p.setPen(QPen(c.border, 1));
    p.drawPath(shape);
}

void MeetingNoteCard::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_longPressed = false;
    m_longPress.start();
}

void MeetingNoteCard::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    const bool wasPending = m_longPress.isActive();
    m_longPress.stop();
    if (wasPending && !m_longPressed && rect().contains(e->position().toPoint()) && onTap)
        onTap();
}

void MeetingNoteCard::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap) {
        onTap();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace norvel
