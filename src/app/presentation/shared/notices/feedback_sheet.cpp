/*
 * Builds a two-page feedback form for a bottom sheet. The first page scrolls and holds three
 * rating chips, the tag chips, and the Send and Not now buttons; the second page is a thanks view.
 * Every tap changes m_rating or m_tags and then calls refreshControls, which restyles all chips
 * and buttons from that state and picks the page to show. Send hands one FeedbackSubmission to the
 * injected sender, shows the thanks page, waits thanksMs and closes the enclosing sheet. Not now
 * records a dismissal through FeedbackService and closes at once, and both emit answered() only if
 * the sheet is still open after their await.
 */
#include "presentation/shared/notices/feedback_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/flow_layout.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "services/feedback_service.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace norvel {

namespace {

// One rating chip: the rating it sets, the emoji shown above its label, and the translation key
// used for both the visible label and the accessible name.
struct RatingChoice
{
    FeedbackRating rating;
    const char *emoji;
    const char *key;
};

// Order matters: ratingButton and refreshControls find a chip by int(rating), so each entry's
// position here must equal its rating's enum value.
const RatingChoice kRatings[] = {
    {FeedbackRating::lovingIt, "\xF0\x9F\x98\x8D", "feedbackLovingIt"},
    {FeedbackRating::ok, "\xF0\x9F\x99\x82", "feedbackOk"},
    {FeedbackRating::frustrating, "\xF0\x9F\x98\x95", "feedbackFrustrating"},
};

// A chip's look: marked in the accent red when chosen.
QString chipStyle(bool chosen, double tintAlpha, int radius)
{
    // Unchosen chips take the theme's current colours, so their styles must be rebuilt when the
    // theme changes. Chosen chips use the fixed accent colours with a fill tinted by tintAlpha:
    // 0.12 for ratings and 0.15 for tags.
    const EchoColors &c = colors();
    if (!chosen)
        return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: %3px; color: %4;"
                              " padding: 6px 12px; } QLabel { background: transparent; border: none; color: %4; }")
            .arg(c.background.name(), c.border.name(), QString::number(radius), c.textPrimary.name());
    QColor tint = QColor::fromRgba(AppColors::primary);
    tint.setAlphaF(tintAlpha);
    return QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2; border-radius: %3px; color: %4;"
                          " padding: 6px 12px; } QLabel { background: transparent; border: none; color: %4; }")
        .arg(tint.name(QColor::HexArgb), QColor::fromRgba(AppColors::primary).name(), QString::number(radius),
             QColor::fromRgba(AppColors::secondary).name());
}

} // namespace

const QStringList &FeedbackSheet::tagIds()
{
    // Built once, on the first call. Each id's position is also its button's index in
    // m_tagButtons, which tagButton and refreshControls depend on.
    static const QStringList ids{
        QStringLiteral("easy"),      QStringLiteral("fast"),       QStringLiteral("accurate"),
        QStringLiteral("beautiful"), QStringLiteral("helpful"),    QStringLiteral("confusing"),
        QStringLiteral("slow"),      QStringLiteral("inaccurate"), QStringLiteral("missingFeatures"),
        QStringLiteral("buggy")};
    return ids;
}

BottomSheetOptions FeedbackSheet::sheetOptions()
{
    BottomSheetOptions o;
    o.initialExtent = 0.55;
    o.minExtent = 0.40;
    o.maxExtent = 0.85;
    return o;
}

FeedbackSheet::FeedbackSheet(Send send, QWidget *parent) : QWidget(parent), m_sender(std::move(send))
{
    setObjectName(QStringLiteral("FeedbackSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    SheetParts::addDragHandle(outer, this, &EchoColors::border);
    // Page 0 is the form and page 1 the thanks view, in the order they are added below;
    // refreshControls switches between them by these indexes.
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    // The form, scrollable inside whatever height the sheet is dragged to.
    auto *scroll = SheetParts::rowScroller(m_pages);
    auto *form = new QWidget;
    form->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(10);
    auto *title = SheetParts::titleLabel(AppTr::t(QStringLiteral("feedbackTitle")), form, 1.35);
    SheetParts::setTextRole(title, &EchoColors::textPrimary);
    layout->addWidget(title);
    auto *subtitle = SheetParts::plainLabel(AppTr::t(QStringLiteral("feedbackSubtitle")), form);
    SheetParts::setTextRole(subtitle, &EchoColors::textSecondary);
    layout->addWidget(subtitle);

    auto *ratings = new QHBoxLayout;
    ratings->setSpacing(10);
    for (const RatingChoice &r : kRatings) {
        // An emoji over its label; the labels inside let the button's style colour the text.
        auto *b = new QPushButton(form);
        b->setObjectName(feedbackRatingName(r.rating));
        b->setAccessibleName(AppTr::t(QString::fromLatin1(r.key)));
        b->setMinimumHeight(78);
        auto *stack = new QVBoxLayout(b);
        stack->setContentsMargins(4, 8, 4, 8);
        stack->setSpacing(2);
        auto *emoji = new QLabel(QString::fromUtf8(r.emoji), b);
        QFont big = emoji->font();
        big.setPointSizeF(big.pointSizeF() * 2);
        emoji->setFont(big);
        emoji->setAlignment(Qt::AlignCenter);
        emoji->setAttribute(Qt::WA_TransparentForMouseEvents);
        emoji->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        auto *label = new QLabel(AppTr::t(QString::fromLatin1(r.key)), b);
        label->setObjectName(QStringLiteral("ratingLabel"));
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(emoji);
        stack->addWidget(label);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setCursor(Qt::PointingHandCursor);
        const FeedbackRating rating = r.rating;
        // Clicks go through chooseRating, which ignores them while a submission is in flight.
        connect(b, &QPushButton::clicked, this, [this, rating] { chooseRating(rating); });
        m_ratingButtons.append(b);
        ratings->addWidget(b);
    }
    layout->addLayout(ratings);

    auto *tagsHeader = SheetParts::plainLabel(AppTr::t(QStringLiteral("feedbackTagsHeader")), form);
    QFont bold = tagsHeader->font();
    bold.setBold(true);
    tagsHeader->setFont(bold);
    SheetParts::setTextRole(tagsHeader, &EchoColors::textPrimary);
    layout->addSpacing(4);
    layout->addWidget(tagsHeader);
    auto *tagBox = new QWidget(form);
    auto *flow = new FlowLayout(tagBox, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &id : tagIds()) {
        const QString labelKey = QStringLiteral("feedbackTag_") + id;
        auto *b = new QPushButton(AppTr::t(labelKey), tagBox);
        b->setObjectName(id);
        b->setCursor(Qt::PointingHandCursor);
        // Each lambda holds its own copy of the id, so every tag button toggles only its own tag.
        connect(b, &QPushButton::clicked, this, [this, id] { toggleTag(id); });
        m_tagButtons.append(b);
        flow->addWidget(b);
    }
    layout->addWidget(tagBox);
    layout->addStretch(1);

    auto *actions = new QHBoxLayout;
    m_notNow = new QPushButton(AppTr::t(QStringLiteral("feedbackNotNow")), form);
    m_notNow->setFlat(true);
    m_notNow->setCursor(Qt::PointingHandCursor);
    followTheme(m_notNow, [b = m_notNow] {
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 10px 16px; }")
                             .arg(colors().textSecondary.name()));
    });
    // Both actions run as static coroutines that are given a QPointer rather than this, so each
    // resumption can check whether the sheet was destroyed while it waited.
    connect(m_notNow, &QPushButton::clicked, this, [this] { unawaited(dismiss(QPointer<FeedbackSheet>(this))); });
    m_send = new QPushButton(AppTr::t(QStringLiteral("feedbackSubmit")), form);
    m_send->setMinimumSize(120, 42);
    m_send->setCursor(Qt::PointingHandCursor);
    connect(m_send, &QPushButton::clicked, this, [this] { unawaited(submit(QPointer<FeedbackSheet>(this))); });
    // The spinner sits centred inside the Send button through the button's own layout.
    // refreshControls blanks the button text while submitting, so only the spinner shows.
    auto *sendLayout = new QHBoxLayout(m_send);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusySpinner(m_send, 18, QColor::fromRgba(AppColors::white));
    m_spinner->hide();
    sendLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    actions->addWidget(m_notNow);
    actions->addStretch(1);
    actions->addWidget(m_send);
    layout->addLayout(actions);
    scroll->setWidget(form);
    m_pages->addWidget(scroll);

    // The thanks view.
    auto *thanks = new QWidget(m_pages);
    auto *tl = new QVBoxLayout(thanks);
    tl->setContentsMargins(24, 24, 24, 24);
    tl->addStretch(1);
    auto *heart = new QLabel(QString::fromUtf8("\xE2\x9D\xA4"), thanks);
    QFont heartFont = heart->font();
    heartFont.setPointSizeF(heartFont.pointSizeF() * 3);
    heart->setFont(heartFont);
    SheetParts::setTextColor(heart, QColor::fromRgba(AppColors::primary));
    tl->addWidget(heart, 0, Qt::AlignHCenter);
    auto *thanksTitle = SheetParts::titleLabel(AppTr::t(QStringLiteral("feedbackThanksTitle")), thanks, 1.35);
    thanksTitle->setObjectName(QStringLiteral("thanksTitle"));
    thanksTitle->setAlignment(Qt::AlignHCenter);
    SheetParts::setTextRole(thanksTitle, &EchoColors::textPrimary);
    tl->addWidget(thanksTitle);
    auto *thanksBody = SheetParts::plainLabel(AppTr::t(QStringLiteral("feedbackThanksBody")), thanks);
    thanksBody->setAlignment(Qt::AlignHCenter);
    SheetParts::setTextRole(thanksBody, &EchoColors::textSecondary);
    tl->addWidget(thanksBody);
    tl->addStretch(1);
    m_pages->addWidget(thanks);

    // Chip styles read theme colours only when they are built, so they are rebuilt on every theme
    // change. The call below sets the starting state: nothing chosen, Send disabled and the form
    // page shown.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &FeedbackSheet::refreshControls);
    refreshControls();
}

QAbstractButton *FeedbackSheet::ratingButton(FeedbackRating rating) const
{
    // QList::value returns nullptr for an index out of range, so a rating with no chip yields no
    // button rather than a crash.
    return m_ratingButtons.value(int(rating));
}

QAbstractButton *FeedbackSheet::tagButton(const QString &id) const
{
    // indexOf gives -1 for an id that is not in tagIds(), and value(-1) then returns nullptr.
    return m_tagButtons.value(tagIds().indexOf(id));
}

void FeedbackSheet::chooseRating(FeedbackRating rating)
{
    // Taps are ignored during a submission, so the answer being sent cannot drift from what the
    // form shows.
    if (m_submitting)
        return;
    m_rating = rating;
    refreshControls();
}

void FeedbackSheet::toggleTag(const QString &id)
{
    if (m_submitting)
        return;
    // A second tap removes the tag. m_tags keeps the order of first taps and never holds an id
    // twice.
    if (!m_tags.removeOne(id))
        m_tags.append(id);
    refreshControls();
}

void FeedbackSheet::refreshControls()
{
    // Example: with m_rating set to ok, only the chip at index int(ok) gets the chosen style; with
    // no rating, none does.
    for (int i = 0; i < m_ratingButtons.size(); ++i)
        m_ratingButtons[i]->setStyleSheet(chipStyle(m_rating && int(*m_rating) == i, 0.12, 14));
    for (int i = 0; i < m_tagButtons.size(); ++i)
        m_tagButtons[i]->setStyleSheet(chipStyle(m_tags.contains(tagIds()[i]), 0.15, 16));
    m_notNow->setEnabled(!m_submitting);
    // Send needs a rating; tags are optional.
    m_send->setEnabled(m_rating.has_value() && !m_submitting);
    m_send->setText(m_submitting ? QString() : AppTr::t(QStringLiteral("feedbackSubmit")));
    m_spinner->setVisible(m_submitting);
    QColor red = QColor::fromRgba(AppColors::primary);
    // The button is faded to 40% only when it is disabled for lack of a rating. During a
    // submission it stays full red behind the spinner.
    if (!m_send->isEnabled() && !m_submitting)
        red.setAlphaF(0.4);
    m_send->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                         " font-weight: bold; padding: 10px 20px; }")
                              .arg(red.name(QColor::HexArgb), AppColors::css(AppColors::white)));
    // Once submitted, the thanks page stays current on every later refresh.
    m_pages->setCurrentIndex(m_submitted ? 1 : 0);
}

bool FeedbackSheet::stillShown() const
{
    // Returns false when this widget is not inside a BottomSheet or when that sheet has begun
    // closing. The coroutines check this after each await, so they neither report nor close a
    // sheet the user has already dismissed.
    const BottomSheet *sheet = BottomSheet::of(this);
    return sheet && !sheet->isClosing();
}

QCoro::Task<void> FeedbackSheet::submit(QPointer<FeedbackSheet> self)
{
    // Guards against duplicate taps: a second Send while m_submitting is true returns at once.
    if (!self || !self->m_rating || self->m_submitting)
        co_return;
    self->m_submitting = true;
    self->refreshControls();
    // Captures the rating and tags as they are at this moment; the third field is passed as
    // std::nullopt.
    const FeedbackSubmission submission{*self->m_rating, self->m_tags, std::nullopt};
    auto sending = self->m_sender(submission);
    co_await std::move(sending);
    // If the sheet was destroyed or closed during sending, nothing is emitted and the page does
    // not change.
    if (!self || !self->stillShown())
        co_return;
    Q_EMIT self->answered();
    self->m_submitting = false;
    self->m_submitted = true;
    self->refreshControls();
    // The thanks page stays up for thanksMs (1100 ms), after which the sheet closes itself unless
    // the user has already closed it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(thanksMs));
    if (self && self->stillShown())
        BottomSheet::of(self)->close();
}

QCoro::Task<void> FeedbackSheet::dismiss(QPointer<FeedbackSheet> self)
{
    // Not now is refused during a submission, so a dismissal and an answer cannot both be
    // recorded.
    if (!self || self->m_submitting)
        co_return;
    // The dismissal is recorded before the sheet closes. As in submit, nothing more happens if the
    // sheet went away during the await.
    co_await FeedbackService::recordDismissed();
    if (!self || !self->stillShown())
        co_return;
    Q_EMIT self->answered();
    BottomSheet::of(self)->close();
}

} // namespace norvel
