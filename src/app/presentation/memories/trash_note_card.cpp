/*
 * Builds the card for one trashed note: a one-line title and the time since trashing on top, an
 * optional two-line summary, and Restore and Delete permanently buttons side by side. Clicks go to
 * onRestore and onDelete, which the owner sets and which may be left unset. Theme changes recolour
 * the texts and the Restore button, while Delete keeps its fixed error colour. paintEvent draws
 * the card surface behind the children.
 */
#include "presentation/memories/trash_note_card.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/relative_time.h"
#include "presentation/memories/clamped_text.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/surface_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

QLabel *plain(const QString &text, const QColor &color, int px, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    // Plain-text format shows any markup in the text literally. The colour is set through the
    // palette rather than a style sheet.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

void styleAction(QPushButton *b, const QString &icon, const QColor &color)
{
    b->setIcon(AppIcons::icon(icon, color, 18));
    QColor tint = color;
    // The button fill is the action colour at 12% alpha. For the error colour, that gives a faint
    // red background behind red text. When disabled, only the text turns gray400, over the same
    // fill.
    tint.setAlphaF(0.12f);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                                    "padding: 8px; font-size: 14px; font-weight: 600; }"
                                    "QPushButton:disabled { color: %3; }")
                         .arg(tint.name(QColor::HexArgb), color.name(), AppColors::css(AppColors::gray400)));
}

QPushButton *action(const QString &icon, const QString &text, const QColor &color, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    styleAction(b, icon, color);
    return b;
}

} // namespace

TrashNoteCard::TrashNoteCard(const MeetingNote &note, QWidget *parent) : QWidget(parent), m_note(note)
{
    setObjectName(QStringLiteral("TrashNoteCard"));
    const EchoColors &c = colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    auto *top = new QHBoxLayout;
    // Texts too long for their lines end in an ellipsis rather than at the edge.
    const auto clamped = [this](const QString &text, const QString &name, int lines, double lineHeight,
                                const QColor &color, int px, QFont::Weight weight) {
        auto *t = new ClampedText(this);
        t->setObjectName(name);
        t->setMaxLines(lines);
        t->setLineHeight(lineHeight);
        t->setColor(color);
        QFont f = t->font();
        f.setPixelSize(px);
        f.setWeight(weight);
        t->setFont(f);
        t->setText(text);
        return t;
    };
    m_title = clamped(note.title() && !note.title()->isEmpty() ? *note.title()
                                                               : AppTr::t(QStringLiteral("untitledMeeting")),
                      QStringLiteral("title"), 1, 1.25, c.textPrimary, 16, QFont::DemiBold);
    // An Ignored horizontal policy lets the title give up width to the time label instead of
    // widening the card.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_title, 1);
    // A note with no deletion time shows an empty time label.
    const QString when = note.deletedAt() ? relativeTimeSince(*note.deletedAt(), Clock::nowUs()) : QString();
    QLabel *time = plain(when, c.textMuted, 12, this, QStringLiteral("time"));
    top->addWidget(time);
    v->addLayout(top);
    // The summary widget exists only for a non-empty summary. Otherwise m_summary stays null,
    // which the theme handler and shownSummary check.
    if (note.summary() && !note.summary()->isEmpty()) {
        m_summary = clamped(*note.summary(), QStringLiteral("summary"), 2, 1.3, c.textSecondary, 14, QFont::Normal);
        v->addWidget(m_summary);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Only the permanent delete is red: a restore loses nothing.
    m_restore = action(QStringLiteral("restore"), AppTr::t(QStringLiteral("restore")), c.textPrimary, this,
                       QStringLiteral("restore"));
    m_delete = action(QStringLiteral("delete_forever"), AppTr::t(QStringLiteral("deletePermanently")),
                      QColor::fromRgba(AppColors::error), this, QStringLiteral("deletePermanently"));
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (onRestore)
            onRestore();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (onDelete)
            onDelete();
    });
    // Equal stretch factors give the two buttons the same width.
    buttons->addWidget(m_restore, 1);
    buttons->addWidget(m_delete, 1);
    v->addLayout(buttons);

    // The time label is captured by pointer. It is a child of this card, and the card is also the
    // connection's context, so both live exactly as long as the lambda can run.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this, time] {
        const EchoColors &c = colors();
        m_title->setColor(c.textPrimary);
        SheetParts::setTextColor(time, c.textMuted);
        if (m_summary)
            m_summary->setColor(c.textSecondary);
        // Only Restore is restyled. Delete keeps its fixed error colour.
        styleAction(m_restore, QStringLiteral("restore"), c.textPrimary);
    });
}

QString TrashNoteCard::titleText() const
{
    return m_title->text();
}

QStringList TrashNoteCard::shownTitle() const
{
    return m_title->shownLines();
}

QStringList TrashNoteCard::shownSummary() const
{
    return m_summary ? m_summary->shownLines() : QStringList();
}

QString TrashNoteCard::timeText() const
{
    // The label is found by the object name "time" given in the constructor. The title and summary
    // use other names, so they never match.
    return findChild<QLabel *>(QStringLiteral("time"))->text();
}

void TrashNoteCard::setActionsEnabled(bool enabled)
{
    m_restore->setEnabled(enabled);
    m_delete->setEnabled(enabled);
}

void TrashNoteCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole card surface is painted with a 14 px corner radius.
    SurfaceCard::paint(p, rect(), 14);
}

} // namespace norvel
