/*
 * Builds the body of the quick-actions sheet: a drag handle, a header with a sparkle icon and the
 * title, a subtitle, then one ExportOptionRow for each kActions entry, in table order. Each row
 * closes the enclosing BottomSheet with its action's integer value. m_rows keeps the rows in the
 * same order as the table.
 */
#include "presentation/shared/shell/quick_actions_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/export_option_row.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/notices/feedback_bubble.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvel {

namespace {

// One row of the sheet. The icon name and the two text keys are resolved through AppIcons and
// AppTr, the colour tints the row's icon, and action is the value the sheet closes with.
struct ActionEntry
{
    const char *icon;
    const char *titleKey;
    const char *descriptionKey;
    QRgb color;
    FeedbackBubble::QuickAction action;
};

// Table order is row order, and so also the order that rows() returns.
const ActionEntry kActions[] = {
    {"translate", "language", "quickActionLanguageDesc", AppColors::cyan500, FeedbackBubble::QuickAction::language},
    {"moon", "quickActionTheme", "quickActionThemeDesc", AppColors::indigo500, FeedbackBubble::QuickAction::theme},
    {"timer", "quickActionAutoStop", "quickActionAutoStopDesc", AppColors::amber500,
     FeedbackBubble::QuickAction::autoStop},
    {"megaphone", "notificationsTitle", "quickActionNotificationsDesc", AppColors::pink500,
     FeedbackBubble::QuickAction::notifications},
    {"chat_bubble", "quickActionFeedback", "quickActionFeedbackDesc", AppColors::primary,
     FeedbackBubble::QuickAction::feedback},
    {"info", "quickActionFaq", "quickActionFaqDesc", AppColors::emerald500, FeedbackBubble::QuickAction::faq},
};

} // namespace

QuickActionsSheet::QuickActionsSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuickActionsSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 20);
    layout->setSpacing(6);
    SheetParts::addDragHandle(layout, this, &EchoColors::border);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    // The icon is rendered at the widget's device pixel ratio, so the 22-pixel icon stays sharp on
    // high-density screens.
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("sparkles"), QColor(AppColors::amber500), 22, devicePixelRatioF()));
    header->addWidget(icon);
    auto *title = SheetParts::titleLabel(AppTr::t(QStringLiteral("quickActionsTitle")), this, 1.25);
    SheetParts::setTextRole(title, &EchoColors::textPrimary);
    header->addWidget(title, 1);
    layout->addSpacing(6);
    layout->addLayout(header);
    auto *subtitle = SheetParts::plainLabel(AppTr::t(QStringLiteral("quickActionsSubtitle")), this);
    SheetParts::setTextRole(subtitle, &EchoColors::textSecondary);
    layout->addWidget(subtitle);
    layout->addSpacing(6);

    for (const ActionEntry &a : kActions) {
        auto *row = new ExportOptionRow(QString::fromLatin1(a.icon), QColor::fromRgba(a.color),
                                        AppTr::t(QString::fromLatin1(a.titleKey)),
                                        AppTr::t(QString::fromLatin1(a.descriptionKey)), true, this);
        // The action is stored as an int because BottomSheet::close takes a plain number as its
        // result.
        const int action = int(a.action);
        connect(row, &QAbstractButton::clicked, this, [this, action] {
            // A tap does nothing when the sheet is not hosted in a BottomSheet or is already
            // closing, so a quick second tap cannot close the sheet twice.
            if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
                sheet->close(action);
        });
        m_rows.append(row);
        layout->addWidget(row);
    }
}

BottomSheetOptions QuickActionsSheet::sheetOptions()
{
    BottomSheetOptions o;
    o.scrollControlled = true; // the height follows the content
    return o;
}

} // namespace norvel
