/*
 * Builds a scrollable bottom-sheet page of numbered steps for getting an AI key, followed by a
 * storage note and a set-up button. Each step comes from a table of translation keys and icon
 * names passed to guideStep, which numbers the steps from 1 in table order. The set-up button
 * closes the enclosing BottomSheet with true; when the page is not inside a sheet, the click does
 * nothing.
 */
#include "presentation/account/api_key_guide_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/deployment.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace norvel {

namespace {

// A numbered step: the number in a tinted circle, then icon and title, and the description below.
QWidget *guideStep(int number, const QString &title, const QString &description, const QString &icon, QWidget *parent)
{
    const QColor accentLight = QColor::fromRgba(AppColors::secondary);
    auto *step = new QWidget(parent);
    step->setObjectName(QStringLiteral("guideStep%1").arg(number));
    auto *row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The number is drawn as text in a 32 px label, and a 16 px radius makes the label a circle.
    auto *circle = new QLabel(QString::number(number), step);
    circle->setFixedSize(32, 32);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(
        QStringLiteral("background:%1;color:%2;border-radius:16px;font-weight:700;")
            .arg(AppColors::withAlpha(AppColors::primary, 40).name(QColor::HexArgb), accentLight.name()));
    // Top alignment keeps the circle level with the title when the description wraps over several
    // lines.
    row->addWidget(circle, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *iconLabel = new QLabel(step);
    // The icon pixmap is rebuilt on theme changes, because its colour is the theme's primary text
    // colour.
    followTheme(iconLabel, [iconLabel, icon] {
        iconLabel->setPixmap(AppIcons::pixmap(icon, colors().textPrimary, 16, iconLabel->devicePixelRatioF()));
    });
    head->addWidget(iconLabel);
    // Stretch factor 1 lets the title take the row's spare width.
    head->addWidget(SheetParts::styledLabel(title, step, 17, QFont::DemiBold, &EchoColors::textPrimary), 1);
    text->addLayout(head);
    text->addWidget(SheetParts::styledLabel(description, step, 15, QFont::Normal, &EchoColors::textSecondary));
    row->addLayout(text, 1);
    return step;
}

} // namespace

ApiKeyGuideSheet::ApiKeyGuideSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ApiKeyGuideSheet"));
    const QColor accent = QColor::fromRgba(AppColors::primary);
    const QColor accentLight = QColor::fromRgba(AppColors::secondary);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    SheetParts::addDragHandle(outer, this, &EchoColors::textMuted, 40);
    auto *scroll = SheetParts::rowScroller(this);
    // Created without a parent; setWidget later hands it to the scroll area.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 12, 24, 24);
    col->setSpacing(16);

    auto *key = new QLabel(content);
    // Unlike the step icons, this key icon and the shield keep fixed accent colours and are not
    // re-tinted on a theme change.
    key->setPixmap(AppIcons::pixmap(QStringLiteral("key"), accentLight, 40, devicePixelRatioF()));
    col->addWidget(key, 0, Qt::AlignHCenter);
    auto *title = SheetParts::titleLabel(AppTr::t(QStringLiteral("apiKeyGuideTitle")), content, 1.35);
    title->setAlignment(Qt::AlignHCenter);
    SheetParts::setTextRole(title, &EchoColors::textPrimary);
    col->addWidget(title);

    // Only step 1's description gets the deployment's key site, appended directly after its
    // translated text.
    const QString site = Deployment::get().aiKeySiteUrl;
    // Titles and icons are kept as Latin-1 keys and converted in the loop, while descriptions are
    // translated here.
    const struct
    {
        const char *title;
        QString description;
        const char *icon;
    } steps[] = {
        {"guideStep1Title", AppTr::t(QStringLiteral("guideStep1Desc")) + site, "open_in_new"},
        {"guideStep2Title", AppTr::t(QStringLiteral("guideStep2Desc")), "people"},
        {"guideStep3Title", AppTr::t(QStringLiteral("guideStep3Desc")), "key"},
        {"guideStep4Title", AppTr::t(QStringLiteral("guideStep4Desc")), "add"},
        {"guideStep5Title", AppTr::t(QStringLiteral("guideStep5Desc")), "copy"},
        {"guideStep6Title", AppTr::t(QStringLiteral("guideStep6Desc")), "content_copy"},
    };
    // The pre-increment numbers the steps 1 to 6 in table order.
    int n = 0;
    for (const auto &s : steps)
        col->addWidget(guideStep(++n, AppTr::t(QString::fromLatin1(s.title)), s.description,
                                 QString::fromLatin1(s.icon), content));

    auto *footer = new QWidget(content);
    footer->setObjectName(QStringLiteral("guideFooter"));
    const QColor green = QColor::fromRgba(AppColors::emerald400);
    // The style is scoped by object name, so the tinted background and border do not cascade into
    // the footer's labels.
    footer->setStyleSheet(QStringLiteral("#guideFooter{background:%1;border:1px solid %2;border-radius:12px;}")
                              .arg(AppColors::withAlpha(AppColors::emerald400, 26).name(QColor::HexArgb),
                                   AppColors::withAlpha(AppColors::emerald400, 80).name(QColor::HexArgb)));
    auto *fr = new QHBoxLayout(footer);
    fr->setContentsMargins(12, 12, 12, 12);
    auto *shield = new QLabel(footer);
    shield->setPixmap(AppIcons::pixmap(QStringLiteral("shield"), green, 20, devicePixelRatioF()));
    fr->addWidget(shield, 0, Qt::AlignTop);
    auto *note = SheetParts::plainLabel(AppTr::t(QStringLiteral("apiKeyGuideFooter")), footer);
    SheetParts::setTextRole(note, &EchoColors::textSecondary);
    fr->addWidget(note, 1);
    col->addWidget(footer);

    m_setUp = new QPushButton(AppTr::t(QStringLiteral("setupApiKey")), content);
    m_setUp->setObjectName(QStringLiteral("setUpApiKey"));
    m_setUp->setFixedHeight(44);
    m_setUp->setCursor(Qt::PointingHandCursor);
    m_setUp->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:12px;font-weight:600;}")
            .arg(accent.name(), AppColors::css(AppColors::white)));
    connect(m_setUp, &QPushButton::clicked, this, [this] {
        // The sheet is looked up at click time, so the page can be built before it is placed in a
        // sheet.
        if (auto *sheet = BottomSheet::of(this))
            sheet->close(true);
    });
    col->addWidget(m_setUp);
    // The trailing stretch keeps the steps at the top when the content is shorter than the
    // viewport.
    col->addStretch();
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    // Stretch factor 1 gives the scroller all the height below the handle.
    outer->addWidget(scroll, 1);
}

} // namespace norvel
