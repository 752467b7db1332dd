/*
 * A flat, underlined "Learn more" push button with a trailing open-in-new icon in the secondary
 * colour. A click re-emits the stored action URL through openRequested instead of opening it here.
 */
#include "presentation/shared/notices/notice_link_button.h"

#include "core/l10n/app_tr.h"
#include "core/theme/app_colors.h"
#include "presentation/shared/kit/app_icons.h"

namespace norvel {

namespace {
constexpr QRgb linkColor = AppColors::secondary;
}

NoticeLinkButton::NoticeLinkButton(QString actionUrl, QWidget *parent)
    : QPushButton(AppTr::t(QStringLiteral("learnMore")), parent), m_url(std::move(actionUrl))
{
    setObjectName(QStringLiteral("learnMore"));
    setCursor(Qt::PointingHandCursor);
    setIcon(AppIcons::icon(QStringLiteral("open_in_new"), QColor::fromRgba(linkColor), 16));
    setLayoutDirection(Qt::RightToLeft); // the icon after the text
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; text-decoration: underline; "
                                 "border: none; background: transparent; padding: 4px 0; text-align: left; }")
                      .arg(AppColors::css(AppColors::secondary)));
    // The URL given at construction is emitted unchanged; opening it is left to whatever connects
    // to openRequested.
    connect(this, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(m_url); });
}

} // namespace norvel
