/*
 * Builds the bottom sheet for choosing which languages to sync: a flowing row of chips taken from
 * SyncLanguageSelection, an estimated-size line, and Cancel and Sync buttons. A chip tap updates
 * the selection and then rebuilds the chips, the size line and the Sync button's enabled state.
 * Sync awaits the save callback and closes the sheet with the chosen codes. show() turns a valid
 * sheet result into that list and returns nullopt otherwise.
 */
#include "presentation/memories/sync_language_picker_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/formatters.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/flow_layout.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {
// A choice code for the note's original language: its chip reads "original" and never gets the ✕
// mark.
const QString kSource = QStringLiteral("__source__");
} // namespace

// The selection is built from the notes and the stored codes; the closing rebuild() fills in the
// chips and the size line from it.
SyncLanguagePickerSheet::SyncLanguagePickerSheet(QList<MeetingNote> notes, const QStringList &stored, Save save,
                                                 QWidget *parent)
    : QWidget(parent), m_save(std::move(save)), m_selection(std::move(notes), stored)
{
    setObjectName(QStringLiteral("SyncLanguagePickerSheet"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 20);
    v->setSpacing(12);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    v->addWidget(SheetParts::titleLabel(AppTr::t(QStringLiteral("syncLanguagesTitle")), this, 1.2));
    auto *hint = SheetParts::plainLabel(AppTr::t(QStringLiteral("syncLanguagesHint")), this);
    SheetParts::setTextRole(hint, &EchoColors::textSecondary);
    v->addWidget(hint);

    m_chipBox = new QWidget(this);
    new FlowLayout(m_chipBox, 8, 8);
    v->addWidget(m_chipBox);

    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    m_sizeIcon = new QLabel(this);
    m_size = SheetParts::plainLabel(QString(), this);
    m_size->setObjectName(QStringLiteral("syncSize"));
    sizeRow->addWidget(m_sizeIcon, 0, Qt::AlignTop);
    sizeRow->addWidget(m_size, 1);
    v->addLayout(sizeRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(AppTr::t(QStringLiteral("cancel")), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    // The Sync button's style below uses fixed colours only, so only Cancel's style is tied to the
    // theme here.
    followTheme(m_cancel, [b = m_cancel] {
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 14px; font-size: 15px; }")
                             .arg(colors().textSecondary.name()));
    });
    m_sync = new QPushButton(AppTr::t(QStringLiteral("sync")), this);
    m_sync->setObjectName(QStringLiteral("sync"));
    m_sync->setCursor(Qt::PointingHandCursor);
    m_sync->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                                         "padding: 8px 18px; font-size: 15px; font-weight: 600; } "
                                         "QPushButton:disabled { background: %3; }")
                              .arg(AppColors::css(AppColors::secondary), AppColors::css(AppColors::white),
                                   AppColors::cssRgba(AppColors::secondary, 0.35)));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_sync);
    v->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The isClosing check keeps a second click from closing a sheet that is already on its way
        // out.
        if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
            sheet->close();
    });
    connect(m_sync, &QPushButton::clicked, this, [this] { unawaited(confirm()); });
    // A theme change rebuilds everything, so chips and the size line pick up the new surface and
    // text colours.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &SyncLanguagePickerSheet::rebuild);
    rebuild();
}

QPushButton *SyncLanguagePickerSheet::chip(const QString &code) const
{
    // Linear search by the "langCode" property; returns nullptr when no chip carries the code.
    for (QPushButton *b : m_chips) {
        if (b->property("langCode").toString() == code)
            return b;
    }
    return nullptr;
}

void SyncLanguagePickerSheet::rebuild()
{
    const EchoColors &c = colors();
    // The old chips are deleted at once, which is why a chip's own click defers the rebuild rather
    // than calling it directly.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const SyncLanguageSelection::Choice &choice : m_selection.choices()) {
        const bool selected = m_selection.isSelected(choice.code);
        QString text = choice.code == kSource ? AppTr::t(QStringLiteral("original")) : choice.code.toUpper();
        // Only selected chips other than the original get the ✕ mark.
        if (selected && choice.code != kSource)
            text += QStringLiteral("  \u2715");
        auto *b = new QPushButton(text, m_chipBox);
        b->setProperty("langCode", choice.code);
        b->setProperty("selected", selected);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            selected
                ? QStringLiteral("QPushButton { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                                 "stop:1 %2); color: %3; border: none; border-radius: 16px; padding: 6px 14px; "
                                 "font-size: 14px; font-weight: 600; }")
                      .arg(AppColors::css(AppColors::primary), AppColors::css(AppColors::purple600),
                           AppColors::css(AppColors::white))
                : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px; "
                                 "padding: 6px 14px; font-size: 14px; }")
                      .arg(c.surface.name(), c.textSecondary.name(), c.border.name()));
        const QString code = choice.code;
        // The code is copied into the lambda because the choice it came from does not outlive this
        // loop.
        connect(b, &QPushButton::clicked, this, [this, code] {
            m_selection.tap(code);
            // Rebuilt later: the chip being clicked must outlive its own signal.
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        m_chipBox->layout()->addWidget(b);
        // Widgets added to a parent that is already visible stay hidden until shown explicitly.
        b->show();
        m_chips << b;
    }

    const qint64 bytes = m_selection.estimateBytes();
    const QString size = formatFileSize(bytes);
    QFont f = m_size->font();
    QString icon;
    QColor color;
    // The byte estimate picks one of three messages: over and near the cap add " / 20 MB" after
    // the size and switch to a warning colour and icon.
    switch (SyncLanguageSelection::levelFor(bytes)) {
    case SyncLanguageSelection::SizeLevel::over:
        icon = QStringLiteral("error");
        color = QColor::fromRgba(AppColors::error);
        m_size->setText(AppTr::t(QStringLiteral("syncSizeOverCap")) + QStringLiteral(" \u2014 ") + size
                        + QStringLiteral(" / 20 MB"));
        f.setWeight(QFont::DemiBold);
        break;
    case SyncLanguageSelection::SizeLevel::near:
        icon = QStringLiteral("warning");
        color = QColor::fromRgba(AppColors::amber400);
        m_size->setText(AppTr::t(QStringLiteral("syncSizeNearCap")) + QStringLiteral(" \u2014 ") + size
                        + QStringLiteral(" / 20 MB"));
        f.setWeight(QFont::DemiBold);
        break;
    case SyncLanguageSelection::SizeLevel::normal:
        icon = QStringLiteral("upload");
        color = c.textTertiary;
        m_size->setText(AppTr::t(QStringLiteral("syncEstimatedSize")) + QStringLiteral(": ") + size);
        // The weight is reset explicitly because the font is read back from m_size, which may
        // still be DemiBold from an earlier warning.
        f.setWeight(QFont::Normal);
        break;
    }
    m_size->setFont(f);
    SheetParts::setTextColor(m_size, color);
    m_sizeIcon->setPixmap(AppIcons::pixmap(icon, color, 18, devicePixelRatioF()));
    // Sync stays disabled unless the selection allows it; confirm() checks again in any case.
    m_sync->setEnabled(m_selection.canSync());
}

QCoro::Task<void> SyncLanguagePickerSheet::confirm()
{
    // m_confirming is set once and not cleared, so clicks after the first do nothing while the
    // save runs or after it.
    if (m_confirming || !m_selection.canSync())
        co_return;
    m_confirming = true;
    // The sheet can be destroyed while the save is awaited; self turns null then, and the
    // coroutine returns without touching any member.
    QPointer<SyncLanguagePickerSheet> self(this);
    const QStringList chosen = m_selection.selected();
    if (m_save)
        co_await m_save(chosen);
    if (!self)
        co_return;
    // The chosen codes become the sheet's result, which show() hands back to its caller.
    if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
        sheet->close(chosen);
}

QCoro::Task<std::optional<QStringList>> SyncLanguagePickerSheet::show(QWidget *context, QList<MeetingNote> notes,
                                                                      QStringList stored, Save save)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    // scrollControlled is set before the sheet is shown; the new sheet is created with no parent
    // and handed straight to BottomSheet::show.
    const QVariant result = co_await BottomSheet::show(
        context, new SyncLanguagePickerSheet(std::move(notes), stored, std::move(save)), options);
    // An invalid result means nothing was chosen, so the caller gets nullopt rather than an empty
    // list.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toStringList();
}

} // namespace norvel
