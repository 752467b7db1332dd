/*
 * Shows the three back ends as rows and turns a tap into a stored choice. Each LocalLLMBackendRow
 * paints itself from its back end, its selected flag, its enabled state and an optional reason.
 * LocalLLMPicker builds the rows in a fixed order, and setState recomputes every row from the
 * current choice and the capabilities. A tap runs choose, which awaits the injected Choose
 * function and then closes the surrounding bottom sheet if the picker still exists.
 */
#include "presentation/shared/pickers/local_llm_picker.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace norvel {

namespace {

struct RowText
{
    const char *icon;
    const char *label;
    const char *description;
};

// Icon name and translation keys for a back end; any value other than on-device or cloud gets the
// auto texts.
RowText rowText(LocalLLMBackend b)
{
    switch (b) {
    case LocalLLMBackend::geminiNano:
        return {"robot", "backendOnDevice", "backendDescOnDevice"};
    case LocalLLMBackend::cloud:
        return {"cloud", "backendCloud", "backendDescCloud"};
    default:
        return {"sparkles", "backendAuto", "backendDescAuto"};
    }
}

using SheetParts::plainLabel;

} // namespace

LocalLLMBackendRow::LocalLLMBackendRow(LocalLLMBackend backend, QWidget *parent)
    : QAbstractButton(parent), m_backend(backend)
{
    // Naming the row after its back end lets it be found by object name.
    setObjectName(localLlmBackendName(backend));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LocalLLMBackendRow::setState(bool enabled, bool selected, const std::optional<QString> &reason)
{
    setEnabled(enabled);
    m_selected = selected;
    m_reason = reason;
    updateGeometry();
    update();
}

QSize LocalLLMBackendRow::sizeHint() const
{
    // Rows are 72 px tall, or 96 px when a disabled row has a reason line below its description;
    // an enabled row never draws its reason and takes no space for it.
    return QSize(320, m_reason && !isEnabled() ? 96 : 72);
}

void LocalLLMBackendRow::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted after it, so a disabled row fades as a whole,
    // border and icons included.
    p.setOpacity(opacity());
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(frame, 12, 12);
    QColor red = QColor::fromRgba(AppColors::primary);
    // A selected row gets an 8 % tint and a 45 % outline of the primary colour, and its icon and
    // check take that colour.
    if (m_selected) {
        QColor tint = red;
        tint.setAlphaF(0.08);
        p.fillPath(path, tint);
        QColor outline = red;
        outline.setAlphaF(0.45);
        p.setPen(QPen(outline, 1.5));
    } else {
        p.setPen(QPen(c.border, 1));
    }
    p.drawPath(path);

    const RowText t = rowText(m_backend);
    const int left = 14;
    p.drawPixmap(
        left, 16,
        AppIcons::pixmap(QString::fromLatin1(t.icon), m_selected ? red : c.textSecondary, 22, devicePixelRatioF()));
    // Text starts at 48 px (14 margin + 22 icon + 12 gap); when selected, the right margin grows
    // from 14 to 44 so text stays clear of the check drawn at width − 36.
    const int textLeft = left + 22 + 12;
    const int right = m_selected ? 44 : 14;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(c.textPrimary);
    // The label takes y 12–34 and the wrapped description 34–66; the reason line at 66–88 fits
    // only in the 96 px height.
    p.drawText(QRect(textLeft, 12, width() - textLeft - right, 22), Qt::AlignLeft | Qt::AlignVCenter,
               inOwnDirection(AppTr::t(QString::fromLatin1(t.label))));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    p.setFont(small);
    p.setPen(c.textSecondary);
    p.drawText(QRect(textLeft, 34, width() - textLeft - right, 32), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               inOwnDirection(AppTr::t(QString::fromLatin1(t.description))));
    // Drawn under the same condition sizeHint uses, so the extra height and the reason line come
    // and go together.
    if (m_reason && !isEnabled()) {
        const QColor amber = QColor::fromRgba(AppColors::amber400);
        p.drawPixmap(textLeft, 68, AppIcons::pixmap(QStringLiteral("info"), amber, 16, devicePixelRatioF()));
        p.setPen(amber);
        p.drawText(QRect(textLeft + 22, 66, width() - textLeft - right - 22, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   inOwnDirection(*m_reason));
    }
    if (m_selected)
        p.drawPixmap(width() - 36, (height() - 22) / 2,
                     AppIcons::pixmap(QStringLiteral("check_circle"), red, 22, devicePixelRatioF()));
}

LocalLLMPicker::LocalLLMPicker(Choose chooser, QWidget *parent) : QWidget(parent), m_choose(std::move(chooser))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 20);
    v->setSpacing(10);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    v->addWidget(SheetParts::titleLabel(QStringLiteral("AI backend for note structuring"), this, 1.2));
    auto *intro = plainLabel(
        QStringLiteral("Pick which model produces the title, summary, tags, and points. Transcription is unchanged."),
        this);
    v->addWidget(intro);
    // Rows are added in a fixed order (auto, on-device, cloud), and m_rows keeps that order.
    for (LocalLLMBackend b : {LocalLLMBackend::auto_, LocalLLMBackend::geminiNano, LocalLLMBackend::cloud}) {
        auto *row = new LocalLLMBackendRow(b, this);
        // The tap starts the store without waiting for it; choose finishes the work.
        connect(row, &QAbstractButton::clicked, this, [this, b] { unawaited(choose(b)); });
        v->addWidget(row);
        m_rows << row;
    }
    auto *foot = plainLabel(
        QStringLiteral("Cloud is always available. \"Auto\" picks the best local option when present."), this);
    foot->setObjectName(QStringLiteral("footnote"));
    SheetParts::setTextRole(foot, &EchoColors::textMuted);
    v->addWidget(foot);
    // Until a real state arrives, auto is selected and on-device is disabled with no reason.
    setState(LocalLLMBackend::auto_, std::nullopt);
}

void LocalLLMPicker::setState(LocalLLMBackend current, const std::optional<LocalLLMCapabilities> &caps)
{
    for (LocalLLMBackendRow *row : m_rows) {
        bool enabled = true;
        std::optional<QString> reason;
        if (row->backend() == LocalLLMBackend::geminiNano) {
            // On-device is enabled only when the capabilities are known and report it; while the
            // probe waits it is disabled with no reason, and the other rows are always enabled.
            enabled = caps && caps->geminiNano;
            if (caps)
                reason = caps->geminiNanoUnavailableReason;
        }
        row->setState(enabled, row->backend() == current, reason);
    }
}

QCoro::Task<void> LocalLLMPicker::choose(LocalLLMBackend backend)
{
    // The picker may be destroyed while the choice is stored, so its survival is checked after the
    // await.
    QPointer<LocalLLMPicker> self(this);
    auto storing = m_choose(backend);
    co_await std::move(storing);
    if (!self)
        co_return;
    // Closes only a sheet that exists and is not already closing, so a second tap or a close from
    // elsewhere does not close it twice.
    if (BottomSheet *sheet = BottomSheet::of(self); sheet && !sheet->isClosing())
        sheet->close();
}

} // namespace norvel
