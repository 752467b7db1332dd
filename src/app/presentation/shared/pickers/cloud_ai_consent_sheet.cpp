/*
 * Asks for consent to send recordings to the cloud AI on a scrollable page: icon, title, intro,
 * explained bullets and Decline/Accept buttons. Either button runs choose, which awaits the
 * caller's Store with the answer and then closes the enclosing bottom sheet with that bool.
 * showIfNeeded returns an earlier decision without showing anything. Otherwise it shows the sheet
 * with dismissing turned off and turns the closing value back into a bool, or into nothing when no
 * bool comes back.
 */
#include "presentation/shared/pickers/cloud_ai_consent_sheet.h"

#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Static C strings: icon is read as Latin-1, title and body as UTF-8.
struct Bullet
{
    const char *icon;
    const char *title;
    const char *body;
};

// Rows appear in this array's order, each built by bulletRow.
const Bullet kBullets[] = {
    {"upload", "What we send",
     "The audio file you just recorded and the resulting transcript text. Nothing else from your device."},
    {"cloud", "Where it goes",
     "Google Gemini (operated by Google LLC, USA). Per Google's policy your content is NOT used to train their "
     "models."},
    {"lock", "How long",
     "Processed in transit only. We do not store your audio on our servers; the resulting transcript stays on your "
     "device (and in your private cloud sync if you sign in)."},
    {"refresh", "You can change your mind",
     "Decline now to use only on-device transcription (Whisper / live STT). Toggle anytime in Settings → Cloud AI. "
     "See our Privacy Policy for full details."},
};

using SheetParts::plainLabel;

// One explained point: an icon, a semi-bold title and a smaller body.
QWidget *bulletRow(const Bullet &b, const ThemeData &theme, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    auto *icon = new QLabel(row);
    icon->setPixmap(
        AppIcons::pixmap(QString::fromLatin1(b.icon), theme.colorScheme.primary, 22, row->devicePixelRatioF()));
    // The icon is top-aligned so it stays level with the title when the body wraps over several
    // lines.
    icon->setAlignment(Qt::AlignTop);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = plainLabel(QString::fromUtf8(b.title), row);
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    title->setObjectName(QStringLiteral("bulletTitle"));
    auto *body = plainLabel(QString::fromUtf8(b.body), row);
    QFont bf = body->font();
    // The body is 90% of the inherited point size and uses the secondary text colour, under the
    // title.
    bf.setPointSizeF(bf.pointSizeF() * 0.9);
    body->setFont(bf);
    SheetParts::setTextColor(body, theme.colors.textSecondary);
    texts->addWidget(title);
    texts->addWidget(body);
    // Stretch 1 lets the texts take all the width beside the icon.
    h->addLayout(texts, 1);
    return row;
}

} // namespace

CloudAiConsentSheet::CloudAiConsentSheet(Store store, QWidget *parent) : QWidget(parent), m_store(std::move(store))
{
    // The theme is read once here, so these colours are fixed for the sheet's lifetime.
    const ThemeData &theme = ThemeController::instance().current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The content scrolls when the window is too low for it.
    auto *scroll = SheetParts::rowScroller(this);
    auto *page = new QWidget(scroll);
    // Page and viewport are left unfilled so the bottom sheet's panel shows through the scroll
    // area.
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(12);

    auto *icon = new QLabel(page);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("cloud_sync"), QColor::fromRgba(AppColors::accentOrange), 48,
                                     devicePixelRatioF()));
    icon->setAlignment(Qt::AlignHCenter);
    v->addWidget(icon);

    auto *title = SheetParts::titleLabel(QStringLiteral("Use Cloud AI?"), page, 1.4);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);

    auto *intro
        = plainLabel(QStringLiteral("Norvel can send your audio recording and transcript to Google's Gemini API "
                                    "(via our private Firebase Functions proxy) to produce a transcript, "
                                    "summary, and structured notes."),
                     page);
    intro->setObjectName(QStringLiteral("intro"));
    v->addWidget(intro);
    for (const Bullet &b : kBullets)
        v->addWidget(bulletRow(b, theme, page));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_decline = new QPushButton(QStringLiteral("Decline"), page);
    m_accept = new QPushButton(QStringLiteral("Accept"), page);
    m_decline->setObjectName(QStringLiteral("decline"));
    m_accept->setObjectName(QStringLiteral("accept"));
    m_decline->setMinimumHeight(44);
    m_accept->setMinimumHeight(44);
    // Decline is outlined in the theme's border colour. Accept is filled orange with white text.
    // Equal stretch gives each half the row.
    m_decline->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 12px; color: %2; "
                                            "background: transparent; }")
                                 .arg(theme.colors.border.name(), theme.colors.textPrimary.name()));
    m_accept->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; color: %1; "
                                           "background: %2; font-weight: 600; }")
                                .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::accentOrange)));
    buttons->addWidget(m_decline, 1);
    buttons->addWidget(m_accept, 1);
    v->addSpacing(8);
    v->addLayout(buttons);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    // A click handler cannot await, so the task is handed to unawaited.
    connect(m_accept, &QPushButton::clicked, this, [this] { unawaited(choose(true)); });
    connect(m_decline, &QPushButton::clicked, this, [this] { unawaited(choose(false)); });
}

QCoro::Task<void> CloudAiConsentSheet::choose(bool accepted)
{
    // The sheet may be destroyed while the store runs. The guard is checked before anything on it
    // is touched.
    QPointer<CloudAiConsentSheet> self(this);
    // Stored before the sheet closes.
    co_await m_store(accepted);
    if (!self)
        co_return;
    BottomSheet *sheet = BottomSheet::of(self);
    // No close is requested when there is no enclosing sheet or it is already closing.
    if (sheet && !sheet->isClosing())
        sheet->close(accepted);
}

QCoro::Task<std::optional<bool>> CloudAiConsentSheet::showIfNeeded(QWidget *context, std::optional<bool> decided,
                                                                   Store store)
{
    // Any stored decision, true or false, returns at once without showing the sheet.
    if (decided)
        co_return decided;
    BottomSheetOptions options;
    options.scrollControlled = true;
    // Not dismissible, so a tap outside or a drag does not close it.
    options.dismissible = false;
    QWidget *content = new CloudAiConsentSheet(std::move(store));
    const QVariant answer = co_await BottomSheet::show(context, content, options);
    // Only a bool closing value is an answer. Any other value, including an empty QVariant,
    // becomes nullopt.
    if (answer.typeId() == QMetaType::Bool)
        co_return answer.toBool();
    co_return std::nullopt;
}

} // namespace norvel
