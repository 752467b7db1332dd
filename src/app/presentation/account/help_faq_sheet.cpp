/*
 * Builds the help sheet: a drag handle and title, then a scrolling column with an API-key card
 * followed by the FAQ sections. The content comes from the table in sections(), whose strings are
 * translation keys and icon names. Each section becomes a header from sectionHeader and each
 * question a FaqItem, kept in m_items and named after its question key. Answers are translated
 * with the deployment's key-site URL and support e-mail as parameters, and pressing the key card
 * closes the BottomSheet holding this widget.
 */
#include "presentation/account/help_faq_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/deployment.h"
#include "presentation/account/faq_item.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace norvel {

namespace {

// One FAQ entry as raw keys: question and answer are translation keys and icon is an icon name. An
// invalid color means the theme's tertiary text colour.
struct Question
{
    const char *question;
    const char *answer;
    const char *icon;
    QColor color;
};

struct Section
{
    const char *title;
    const char *icon;
    QColor color;
    QList<Question> questions;
};

// Rebuilt on every call; the constructor reads it once.
QList<Section> sections()
{
    const QColor green = QColor::fromRgba(AppColors::emerald400);
    const QColor amber = QColor::fromRgba(AppColors::amber400);
    const QColor light = QColor::fromRgba(AppColors::secondary);
    const QColor red = QColor::fromRgba(AppColors::error);
    // A default-constructed QColor is invalid, which both sectionHeader and FaqItem read as the
    // theme's tertiary colour.
    const QColor tertiary; // none: the theme's tertiary text, followed through theme changes
    return {
        {"faqSectionGettingStarted",
         "rocket",
         green,
         {{"faqWhatIsSaltmere", "faqWhatIsSaltmereAnswer", "info", light},
          {"faqHowRecording", "faqHowRecordingAnswer", "mic", red}}},
        {"faqSectionTranscriptionAi",
         "sparkles",
         amber,
         {{"faqTranscriptionEngines", "faqTranscriptionEnginesAnswer", "swap", amber},
          {"faqGeminiApiKey", "faqGeminiApiKeyAnswer", "key", light}}},
        {"faqSectionPrivacy",
         "shield",
         green,
         {{"faqPrivacy", "faqPrivacyAnswer", "lock", green}, {"faqCloudSync", "faqCloudSyncAnswer", "cloud", light}}},
        {"faqSectionFeatures",
         "grid",
         amber,
         {{"faqExport", "faqExportAnswer", "share", amber}, {"faqLanguage", "faqLanguageAnswer", "translate", light}}},
        {"faqSectionSupport", "support_agent", tertiary, {{"faqContact", "faqContactAnswer", "mail", tertiary}}},
    };
}

QWidget *sectionHeader(const QString &title, const QString &icon, const QColor &color, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *box = new QLabel(w);
    box->setFixedSize(28, 28);
    box->setAlignment(Qt::AlignCenter);
    // The tint is resolved inside the theme callback, so an invalid colour picks up the tertiary
    // text colour of the current theme.
    followTheme(box, [box, icon, color] {
        QColor tint = color.isValid() ? color : colors().textTertiary;
        box->setPixmap(AppIcons::pixmap(icon, tint, 16, box->devicePixelRatioF()));
        // The box background is the same tint at 12% opacity, written as ARGB hex so the
        // stylesheet keeps the alpha.
        tint.setAlphaF(0.12);
        box->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(tint.name(QColor::HexArgb)));
    });
    row->addWidget(box);
    row->addWidget(SheetParts::styledLabel(title, w, 17, QFont::DemiBold, &EchoColors::textPrimary), 1);
    return w;
}

} // namespace

HelpFaqSheet::HelpFaqSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpFaqSheet"));
    const QColor accent = QColor::fromRgba(AppColors::primary);
    const QColor accentLight = QColor::fromRgba(AppColors::secondary);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    SheetParts::addDragHandle(outer, this, &EchoColors::textMuted, 40);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(20, 12, 20, 8);
    auto *help = new QLabel(this);
    help->setPixmap(AppIcons::pixmap(QStringLiteral("help"), accentLight, 22, devicePixelRatioF()));
    head->addWidget(help);
    auto *title = SheetParts::styledLabel(AppTr::t(QStringLiteral("helpFaqTitle")), this, 20, QFont::DemiBold,
                                          &EchoColors::textPrimary);
    title->setObjectName(QStringLiteral("title"));
    head->addWidget(title, 1);
    outer->addLayout(head);

    auto *scroll = SheetParts::rowScroller(this);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 8, 20, 24);
    col->setSpacing(8);

    m_keyCard = new QPushButton(content);
    m_keyCard->setObjectName(QStringLiteral("faqKeyCard"));
    m_keyCard->setCursor(Qt::PointingHandCursor);
    // The gradient runs from the primary colour at alpha 40 to the secondary colour at alpha 20,
    // top-left to bottom-right, inside a border of primary at alpha 110.
    QColor from = accent, to = accentLight;
    from.setAlpha(40);
    to.setAlpha(20);
    m_keyCard->setStyleSheet(QStringLiteral("#faqKeyCard{border:1px solid %1;border-radius:12px;"
                                            "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %2,stop:1 %3);}")
                                 .arg(AppColors::withAlpha(AppColors::primary, 110).name(QColor::HexArgb),
                                      from.name(QColor::HexArgb), to.name(QColor::HexArgb)));
    auto *cardRow = new QHBoxLayout(m_keyCard);
    cardRow->setContentsMargins(14, 12, 14, 12);
    cardRow->setSpacing(12);
    auto *keyIcon = new QLabel(m_keyCard);
    keyIcon->setPixmap(AppIcons::pixmap(QStringLiteral("key"), accentLight, 22, devicePixelRatioF()));
    cardRow->addWidget(keyIcon);
    auto *cardText = new QVBoxLayout;
    auto *cardTitle = SheetParts::plainLabel(AppTr::t(QStringLiteral("faqGetApiKeyTitle")), m_keyCard);
    QFont ctf = cardTitle->font();
    ctf.setWeight(QFont::DemiBold);
    cardTitle->setFont(ctf);
    SheetParts::setTextRole(cardTitle, &EchoColors::textPrimary);
    auto *cardSub = SheetParts::plainLabel(AppTr::t(QStringLiteral("faqGetApiKeySubtitle")), m_keyCard);
    SheetParts::setTextRole(cardSub, &EchoColors::textSecondary);
    for (auto *l : {cardTitle, cardSub}) {
        // The labels let clicks through to the card button beneath.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        cardText->addWidget(l);
    }
    cardRow->addLayout(cardText, 1);
    auto *arrow = new QLabel(m_keyCard);
    arrow->setPixmap(AppIcons::pixmap(QStringLiteral("arrow_forward"), accentLight, 18, devicePixelRatioF()));
    cardRow->addWidget(arrow);
    // A button's size hint ignores a layout set on it, so the minimum height is taken from the
    // row's own hint to keep the text from being clipped.
    m_keyCard->setMinimumHeight(cardRow->sizeHint().height());
    connect(m_keyCard, &QPushButton::clicked, this, [this] {
        // Does nothing when the sheet is not inside a BottomSheet.
        if (auto *sheet = BottomSheet::of(this))
            sheet->close(true);
    });
    col->addWidget(m_keyCard);

    const Deployment &d = Deployment::get();
    // These values are passed to every answer's translation, so any answer can refer to the key
    // site or the support address.
    const QVariantMap params{{QStringLiteral("url"), d.aiKeySiteUrl}, {QStringLiteral("email"), d.supportEmail}};
    for (const Section &s : sections()) {
        // 18 px above each section header, on top of the column's 8 px spacing.
        col->addSpacing(18);
        col->addWidget(
            sectionHeader(AppTr::t(QString::fromLatin1(s.title)), QString::fromLatin1(s.icon), s.color, content));
        for (const Question &q : s.questions) {
            auto *item = new FaqItem(AppTr::t(QString::fromLatin1(q.question)),
                                     AppTr::t(QString::fromLatin1(q.answer), params), QString::fromLatin1(q.icon),
                                     q.color, content);
            // Named after its question key so each item can be found by that key.
            item->setObjectName(QString::fromLatin1(q.question));
            m_items << item;
            col->addWidget(item);
        }
    }
    // The stretch keeps the items at the top when the content is shorter than the viewport.
    col->addStretch();
    scroll->setWidget(content);
    // The content does not fill its own background, so whatever lies behind it shows between the
    // cards.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
}

} // namespace norvel
