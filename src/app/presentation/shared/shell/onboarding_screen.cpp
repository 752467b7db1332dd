/*
 * A horizontal onboarding pager built from a static slide table. The first slide is a cloud-AI
 * consent page, recognised by a marker key. The page position is a double driven by m_anim or by
 * swipes on the pager. setPosition lays the pages out at that offset and rounds it to the current
 * page index, which onPageChanged uses to update Skip, the dots, Back and the main button. Skip or
 * the last page's button writes the seen flag and then calls onComplete once. The consent page
 * hides both bars; only Accept or Decline records a choice and moves on.
 */
#include "presentation/shared/shell/onboarding_screen.h"

#include "config/onboarding_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/hero_icon.h"
#include "presentation/shared/kit/page_dots.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/shell/onboarding_controller.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace norvel {

namespace {

// One card on a feature slide: an icon name, its tint, and translation keys for title and body.
struct FeatureData
{
    const char *icon;
    QRgb color;
    const char *titleKey;
    const char *descKey;
};

// A slide shows its descKey paragraph when descKey is non-null, and otherwise its feature cards.
// from and to colour the hero icon's gradient, and accent colours the subtitle.
struct SlideData
{
    const char *icon;
    QRgb from, to;
    const char *titleKey;
    const char *subtitleKey;
    QRgb accent;
    const char *descKey;
    QList<FeatureData> features;
};

// The first slide uses this marker for both its title and subtitle keys. build() compares titleKey
// with it and builds the consent page instead, so the marker is never looked up as a translation.
const char *const consentMarker = "CONSENT_SLIDE";

const QList<SlideData> &slides()
{
    // A function-local static, built once on the first call and shared afterwards.
    static const QList<SlideData> all = {
        {"cloud_sync",
         AppColors::orange500,
         AppColors::primary,
         consentMarker,
         consentMarker,
         AppColors::orange500,
         nullptr,
         {}},
        {"sparkle",
         AppColors::primary,
         AppColors::purple600,
         "onbWelcomeTitle",
         "onbWelcomeSubtitle",
         AppColors::secondary,
         "onbWelcomeDesc",
         {}},
        {"mic",
         AppColors::error,
         AppColors::orange500,
         "onbRecordTitle",
         "onbRecordSubtitle",
         AppColors::orange500,
         nullptr,
         {{"cloud", AppColors::blue500, "onbGemini", "onbGeminiDesc"},
          {"chip", AppColors::emerald500, "onbWhisper", "onbWhisperDesc"}}},
        {"brain",
         AppColors::purple600,
         AppColors::indigo500,
         "onbAITitle",
         "onbAISubtitle",
         AppColors::violet400,
         nullptr,
         {{"description", AppColors::indigo500, "onbSmartSummary", "onbSmartSummaryDesc"},
          {"check_circle", AppColors::emerald500, "onbActionItems", "onbActionItemsDesc"},
          {"translate", AppColors::cyan500, "onbTranslate", "onbTranslateDesc"}}},
        {"folder_open",
         AppColors::sky500,
         AppColors::indigo500,
         "onbOrganizeTitle",
         "onbOrganizeSubtitle",
         AppColors::sky400,
         "onbOrganizeDesc",
         {}},
        {"share",
         AppColors::emerald500,
         AppColors::sky500,
         "onbExportTitle",
         "onbExportSubtitle",
         AppColors::emerald400,
         nullptr,
         {{"picture_as_pdf", AppColors::error, "onbPdfDocx", "onbPdfDocxDesc"},
          {"share", AppColors::indigo500, "onbShare", "onbShareDesc"},
          {"cloud_sync", AppColors::sky500, "onbCloudSync", "onbCloudSyncDesc"}}},
    };
    return all;
}

// The screen's own dark and light palette.
struct Palette
{
    QColor background, text, secondary, card, border;
    // The palette is recomputed from the current theme on each call, so theme callbacks that call
    // it pick up the new colours.
    static Palette current()
    {
        if (ThemeController::instance().current().isDark())
            return {QColor::fromRgba(AppColors::onboardingNight), QColor::fromRgba(AppColors::white),
                    AppColors::withAlpha(AppColors::white, 179), AppColors::withAlpha(AppColors::white, 15),
                    AppColors::withAlpha(AppColors::white, 26)};
        return {QColor::fromRgba(AppColors::zinc50), QColor::fromRgba(AppColors::gray900),
                QColor::fromRgba(AppColors::gray500), QColor::fromRgba(AppColors::white),
                QColor::fromRgba(AppColors::gray200)};
    }
};

QString t(const char *key)
{
    // Keys are ASCII literals, so Latin-1 conversion keeps them intact.
    return AppTr::t(QString::fromLatin1(key));
}

using PaletteRole = QColor Palette::*;

// color: a fixed colour, or none for role, which follows the theme.
QLabel *label(QWidget *parent, const QString &text, int px, QFont::Weight weight, std::optional<QRgb> color,
              PaletteRole role, bool italic = false, Qt::Alignment align = Qt::AlignHCenter)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(align);
    l->setText(text);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    f.setItalic(italic);
    l->setFont(f);
    followTheme(l, [l, color, role] {
        // role is dereferenced only when color is empty, so a fixed-colour label may pass a null
        // role, as the slide subtitle does.
        const QColor c = color ? QColor::fromRgba(*color) : Palette::current().*role;
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
    });
    return l;
}

QLabel *label(QWidget *parent, const QString &text, int px, QFont::Weight weight, PaletteRole role, bool italic = false,
              Qt::Alignment align = Qt::AlignHCenter)
{
    // The overload for labels whose colour follows the theme.
    return label(parent, text, px, weight, std::nullopt, role, italic, align);
}

QString cardStyle(const Palette &pal)
{
    // The selector matches only the frame named "card", so the background and border do not
    // cascade into the labels inside it.
    return QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: 14px; }")
        .arg(pal.card.name(QColor::HexArgb), pal.border.name(QColor::HexArgb));
}

// An icon in a tinted square tile, then a title over a body.
QWidget *iconCard(QWidget *parent, const QString &icon, const QColor &color, const QString &title, const QString &body)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    followTheme(card, [card] { card->setStyleSheet(cardStyle(Palette::current())); });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *tile = new QLabel(card);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    QColor tint = color;
    // The tile is the icon colour at 15% opacity behind the full-colour icon.
    tint.setAlphaF(0.15);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px; border: none;").arg(tint.name(QColor::HexArgb)));
    tile->setPixmap(AppIcons::pixmap(icon, color, 22, card->devicePixelRatioF()));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(label(card, title, 15, QFont::DemiBold, &Palette::text, false, Qt::AlignLeft));
    col->addWidget(label(card, body, 13, QFont::Normal, &Palette::secondary, false, Qt::AlignLeft));
    row->addLayout(col, 1);
    return card;
}

// A width-capped widget centred in its row. Unlike an alignment flag, the row passes the width the
// widget really gets to its height-for-width, so wrapped text keeps all of its lines.
QHBoxLayout *centred(QWidget *w)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    // With stretch factors of 1000 against 1 + 1, the widget claims nearly all the extra width
    // until it reaches its maximum.
    row->addWidget(w, 1000); // takes all the width up to its maximum; the stretches share the rest
    row->addStretch(1);
    return row;
}

QWidget *scrollPage(QWidget *content)
{
    auto *scroll = SheetParts::rowScroller(nullptr);
    scroll->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    return scroll;
}

QWidget *slideContent(const SlideData &s)
{
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 8, 24, 8);
    outer->addStretch(1);
    auto *hero = new HeroIcon(QString::fromLatin1(s.icon), QColor::fromRgba(s.from), QColor::fromRgba(s.to), content);
    outer->addWidget(hero, 0, Qt::AlignHCenter);
    // A tighter gap is used when feature cards follow the title block.
    outer->addSpacing(s.features.isEmpty() ? 40 : 32);
    outer->addWidget(label(content, t(s.titleKey), 28, QFont::Bold, &Palette::text));
    outer->addSpacing(6);
    // The subtitle uses the slide's fixed accent colour, so no palette role is needed.
    outer->addWidget(label(content, t(s.subtitleKey), 17, QFont::Medium, s.accent, nullptr));
    outer->addSpacing(20);
    if (s.descKey) {
        auto *desc = label(content, t(s.descKey), 15, QFont::Normal, &Palette::secondary);
        // A 300 px cap makes the paragraph wrap into a narrow centred column.
        desc->setMaximumWidth(300);
        outer->addLayout(centred(desc));
    } else {
        for (int i = 0; i < s.features.size(); ++i) {
            const FeatureData &f = s.features[i];
            auto *card = iconCard(content, QString::fromLatin1(f.icon), QColor::fromRgba(f.color), t(f.titleKey),
                                  t(f.descKey));
            card->setMaximumWidth(420);
            // Cards stay between 280 and 420 px wide.
            card->setMinimumWidth(280);
            outer->addLayout(centred(card));
            // Spacing goes only between cards, not after the last one.
            if (i + 1 < s.features.size())
                outer->addSpacing(12);
        }
    }
    outer->addStretch(1);
    return content;
}

QString mainButtonStyle(bool last)
{
    // The last page's button gets a horizontal gradient instead of the flat primary colour.
    if (last)
        return QStringLiteral("QPushButton { color: %1; border: none; border-radius: 14px; padding: 14px;"
                              " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3); }")
            .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::primary),
                 AppColors::css(AppColors::amber500));
    return QStringLiteral("QPushButton { color: %1; border: none; border-radius: 14px; padding: 14px;"
                          " background: %2; }")
        .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::primary));
}

} // namespace

OnboardingScreen::OnboardingScreen(ProviderContainer &container, std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent),
      m_controller(new OnboardingController(onboardingCollaborators(container), this)),
      m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("OnboardingScreen"));
    m_anim.setDuration(pageAnimationMs);
    m_anim.setEasingCurve(QEasingCurve::InOutCubic);
    // Animated steps go through setPosition, the same path a drag uses, so both share one layout
    // routine.
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPosition(v.toDouble()); });
    build();
    // setPosition calls onPageChanged only when the page changes, so the controls for the first
    // page are set here.
    onPageChanged();
}

OnboardingScreen::~OnboardingScreen() = default;

void OnboardingScreen::build()
{
    // paintEvent reads Palette::current(), so a theme change only needs a repaint.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 1. The strip with Skip.
    m_top = new QWidget(this);
    m_top->setFixedHeight(40);
    auto *top = new QHBoxLayout(m_top);
    top->setContentsMargins(16, 0, 16, 0);
    top->addStretch(1);
    m_skip = new QPushButton(t("onbSkip"), m_top);
    m_skip->setObjectName(QStringLiteral("onboardingSkip"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    followTheme(m_skip, [b = m_skip] {
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-size: 15px; }")
                .arg(Palette::current().secondary.name(QColor::HexArgb)));
    });
    connect(m_skip, &QPushButton::clicked, this, &OnboardingScreen::complete);
    top->addWidget(m_skip);
    layout->addWidget(m_top);

    // 2. The pager.
    m_pager = new QWidget(this);
    // The filter handles the pager's resizes and its left-button swipes.
    m_pager->installEventFilter(this);
    for (int i = 0; i < pageCount; ++i) {
        const SlideData &s = slides()[i];
        QWidget *content = nullptr;
        // The key's text is compared, so the consent page is found by content.
        if (QLatin1String(s.titleKey) == QLatin1String(consentMarker)) {
            content = new QWidget;
            auto *col = new QVBoxLayout(content);
            col->setContentsMargins(24, 8, 24, 16);
            col->setSpacing(12);
            col->addStretch(1);
            col->addWidget(
                new HeroIcon(QString::fromLatin1(s.icon), QColor::fromRgba(s.from), QColor::fromRgba(s.to), content), 0,
                Qt::AlignHCenter);
            col->addWidget(label(content, t("consentTitle"), 26, QFont::Bold, &Palette::text));
            col->addWidget(label(content, t("consentIntro"), 15, QFont::Normal, &Palette::secondary));
            col->addWidget(label(content, t("consentSignInNote"), 14, QFont::Normal, &Palette::secondary, true));
            col->addWidget(iconCard(content, QStringLiteral("upload"), QColor::fromRgba(AppColors::orange500),
                                    t("consentSendTitle"), t("consentSendBody")));
            col->addWidget(iconCard(content, QStringLiteral("cloud"), QColor::fromRgba(AppColors::blue500),
                                    t("consentWhereTitle"), t("consentWhereBody")));
            col->addWidget(iconCard(content, QStringLiteral("refresh"), QColor::fromRgba(AppColors::emerald500),
                                    t("consentChangeTitle"), t("consentChangeBody")));
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(12);
            m_decline = new QPushButton(t("consentDecline"), content);
            m_decline->setObjectName(QStringLiteral("consentDecline"));
            m_decline->setCursor(Qt::PointingHandCursor);
            followTheme(m_decline, [b = m_decline] {
                const Palette pal = Palette::current();
                b->setStyleSheet(
                    QStringLiteral("QPushButton { color: %1; background: transparent; border: 1.5px solid %2;"
                                   " border-radius: 14px; padding: 13px; font-size: 16px; }")
                        .arg(pal.text.name(QColor::HexArgb), pal.border.name(QColor::HexArgb)));
            });
            m_accept = new QPushButton(t("consentAccept"), content);
            m_accept->setObjectName(QStringLiteral("consentAccept"));
            m_accept->setCursor(Qt::PointingHandCursor);
            m_accept->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                               " border-radius: 14px; padding: 14px; font-size: 16px; font-weight: 600; }")
                    .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::primary)));
            // decide runs as a fire-and-forget coroutine that writes the choice and then advances.
            connect(m_decline, &QPushButton::clicked, this, [this] { unawaited(decide(false)); });
            connect(m_accept, &QPushButton::clicked, this, [this] { unawaited(decide(true)); });
            buttons->addWidget(m_decline, 1);
            buttons->addWidget(m_accept, 1);
            col->addSpacing(4);
            col->addLayout(buttons);
            col->addStretch(1);
        } else {
            content = slideContent(s);
        }
        QWidget *page = scrollPage(content);
        // Pages are children of the pager with no layout; layoutPages positions them by hand.
        page->setParent(m_pager);
        page->setObjectName(QStringLiteral("onboardingPage%1").arg(i));
        m_pages << page;
    }
    layout->addWidget(m_pager, 1);

    // 3. Dots and buttons.
    m_bottom = new QWidget(this);
    auto *bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(24, 8, 24, 20);
    bottom->setSpacing(16);
    // The dots start on the current page index.
    m_dots = new PageDots(pageCount, m_page, m_bottom);
    bottom->addWidget(m_dots, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_back = new QToolButton(m_bottom);
    m_back->setObjectName(QStringLiteral("onboardingBack"));
    m_back->setFixedSize(52, 52);
    m_back->setCursor(Qt::PointingHandCursor);
    followTheme(m_back, [b = m_back] {
        const Palette pal = Palette::current();
        b->setIcon(AppIcons::icon(QStringLiteral("chevron_left"), pal.text, 22));
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(pal.card.name(QColor::HexArgb), pal.border.name(QColor::HexArgb)));
    });
    // goTo clamps the target, so stepping back from the first page stays on it.
    connect(m_back, &QToolButton::clicked, this, [this] { goTo(m_page - 1); });
    row->addWidget(m_back);
    m_main = new QPushButton(m_bottom);
    m_main->setObjectName(QStringLiteral("onboardingMain"));
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setMinimumHeight(52);
    QFont mf = m_main->font();
    mf.setPixelSize(16);
    mf.setWeight(QFont::DemiBold);
    m_main->setFont(mf);
    // Reversing the direction puts the button's icon after its text.
    m_main->setLayoutDirection(Qt::RightToLeft); // the chevron after the label
    connect(m_main, &QPushButton::clicked, this, &OnboardingScreen::next);
    row->addWidget(m_main, 1);
    bottom->addLayout(row);
    layout->addWidget(m_bottom);
}

QCoro::Task<void> OnboardingScreen::markOnboardingSeen()
{
    co_await secureStorage().write(PrefKeys::onboardingSeen, QStringLiteral("true"));
}

void OnboardingScreen::next()
{
    // On the last page the main button finishes onboarding instead of advancing.
    if (m_page == pageCount - 1)
        complete();
    else
        goTo(m_page + 1);
}

void OnboardingScreen::goTo(int page)
{
    // An out-of-range target is pulled into range; for example, goTo(-1) goes to 0.
    page = std::clamp(page, 0, pageCount - 1);
    m_anim.stop();
    // The fade starts from the current fractional position; after a drag to 2.4, goTo(3) animates
    // 2.4 → 3.
    m_anim.setStartValue(m_position);
    m_anim.setEndValue(double(page));
    m_anim.start();
}

void OnboardingScreen::complete()
{
    // Skip, the last page's button and repeated clicks all reach here. The flag is never reset, so
    // the completion flow starts at most once per screen.
    if (m_completing)
        return;
    m_completing = true;
    // The coroutine gets its own copy of the callback and does not use this after the write.
    unawaited(completeFlow(QPointer<OnboardingScreen>(this), m_onComplete));
}

QCoro::Task<void> OnboardingScreen::completeFlow(QPointer<OnboardingScreen> self, std::function<void()> onComplete)
{
    // The flag is written before onComplete runs, so it is stored by the time the home shell
    // appears.
    co_await markOnboardingSeen();
    // A failed write was swallowed by the store: carry on, onboarding shows again next start.
    if (onComplete)
        onComplete();
    Q_UNUSED(self);
}

QCoro::Task<void> OnboardingScreen::decide(bool accepted)
{
    QPointer<OnboardingScreen> self(this);
    // The consent choice is stored first. The screen may be destroyed while waiting, so the
    // QPointer is checked before advancing.
    co_await m_controller->decideCloudAi(accepted);
    if (self)
        self->goTo(self->m_page + 1);
}

void OnboardingScreen::setPosition(double position)
{
    // Dragging past either end is held at the first or last page.
    m_position = std::clamp(position, 0.0, double(pageCount - 1));
    layoutPages();
    // The nearest page wins: 1.49 gives page 1 and 1.5 gives page 2, so the index switches halfway
    // through a swipe.
    const int page = int(std::lround(m_position));
    if (page != m_page) {
        m_page = page;
        onPageChanged();
    }
}

void OnboardingScreen::onPageChanged()
{
    // Page 0, the consent page, hides Skip and the whole bottom bar. Back appears only from page
    // 2, so it cannot lead back to consent.
    const bool intro = m_page > 0;
    m_skip->setVisible(intro);
    m_bottom->setVisible(intro);
    m_back->setVisible(m_page > 1);
    m_dots->setCurrent(m_page);
    const bool last = m_page == pageCount - 1;
    m_main->setText(last ? t("onbGetStarted") : t("onbContinue"));
    m_main->setIcon(AppIcons::icon(last ? QStringLiteral("sparkle") : QStringLiteral("chevron_right"),
                                   QColor::fromRgba(AppColors::white), 18));
    m_main->setStyleSheet(mainButtonStyle(last));
}

void OnboardingScreen::layoutPages()
{
    const int w = m_pager->width();
    const int h = m_pager->height();
    for (int i = 0; i < m_pages.size(); ++i) {
        // Each page is offset by its distance from the position times the width. With width 400
        // and position 1.25, page 1 sits at x = -100 and page 2 at x = 300.
        m_pages[i]->setGeometry(int(std::round((i - m_position) * w)), 0, w, h);
        // Pages out of sight stay hidden, so only the current one takes keyboard focus.
        m_pages[i]->setVisible(std::abs(i - m_position) < 1.0);
    }
}

void OnboardingScreen::resizeEvent(QResizeEvent *)
{
    // The pager's own resize is also handled in eventFilter, because its size settles after the
    // layout runs.
    layoutPages();
}

void OnboardingScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Palette::current().background);
}

bool OnboardingScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pager) {
        switch (event->type()) {
        case QEvent::Resize:
            layoutPages();
            break;
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            // The consent page takes no drags: Accept or Decline are the only ways off it.
            if (e->button() != Qt::LeftButton || m_page == 0)
                break;
            // A running animation is stopped so the drag takes the pages where they are.
            m_anim.stop();
            m_swipe.press(e->position(), m_position);
            return true;
        }
        case QEvent::MouseMove: {
            if (!m_swipe.isPressed())
                break;
            // The position is updated only when the swipe tracker yields one.
            if (const auto position = m_swipe.move(static_cast<QMouseEvent *>(event)->position(), m_pager->width()))
                setPosition(*position);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!m_swipe.isPressed())
                break;
            // The tracker's chosen page goes through goTo, which clamps it and animates the snap.
            goTo(m_swipe.release(m_position));
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace norvel
