/*
 * Builds the content of the bottom sheet for picking the recording language. It holds a title and
 * a scrollable column with one PickerOptionRow per entry of recordingLanguages(), and the row
 * whose id equals current is marked. A click calls choose with the row's index, which emits
 * languageChosen and closes the enclosing BottomSheet. The widget fills its area, and panelRect
 * places a bottom-anchored, horizontally centred panel in it. m_panel follows that rect on resize,
 * paintEvent fills its rounded background, and presses outside it dismiss the sheet.
 */
#include "presentation/capture/recording_language_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/responsive.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/picker_option_row.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

namespace {
QString displayName(const RecordingLanguage &l)
{
    // The "auto" entry shows the translated "autoDetect" label in place of its stored display
    // name.
    return l.id == QLatin1String("auto") ? AppTr::t(QStringLiteral("autoDetect")) : l.displayName;
}
} // namespace

RecordingLanguageSheet::RecordingLanguageSheet(const QString &current, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecordingLanguageSheet"));
    m_panel = new QWidget(this);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(16, 20, 16, 12);
    layout->setSpacing(12);
    auto *title = CaptureStyle::plainLabel(m_panel);
    title->setText(AppTr::t(QStringLiteral("recordingLanguage")));
    title->setFont(CaptureStyle::font(20, QFont::Bold));
    SheetParts::setTextRole(title, &EchoColors::textPrimary);
    layout->addWidget(title);

    auto *scroll = SheetParts::rowScroller(m_panel);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    const QList<RecordingLanguage> &all = recordingLanguages();
    for (int i = 0; i < all.size(); ++i) {
        auto *row = new PickerOptionRow(displayName(all[i]), {}, inner);
        // Each row is named by its language id, so a row can be found by id.
        row->setObjectName(all[i].id);
        row->setCurrent(all[i].id == current);
        // Only the index is captured. choose looks it up again in recordingLanguages(), so the
        // rows rely on that list keeping its order.
        connect(row, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        list->addWidget(row);
        m_rows << row;
    }
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

void RecordingLanguageSheet::choose(int index)
{
    Q_EMIT languageChosen(recordingLanguages().at(index));
    // A sheet that is already closing is not closed a second time.
    if (auto *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
        sheet->close();
}

int RecordingLanguageSheet::panelHeight() const
{
    const QWidget *win = window();
    const int limit = int(win->height() * maxHeightFraction);
    // The panel's natural height plus room for 21 rows of 44, capped at 60 % of the window. For
    // example, an 800 px window caps it at 480.
    return std::min(limit, m_panel->sizeHint().height() + 21 * 44);
}

QSize RecordingLanguageSheet::sizeHint() const
{
    return {maxWidth, panelHeight()};
}

QSize RecordingLanguageSheet::minimumSizeHint() const
{
    return {200, panelHeight()};
}

QRect RecordingLanguageSheet::panelRect() const
{
    const bool phone = Responsive::isPhone(QSizeF(window()->size()));
    // On a phone the panel takes the full width; elsewhere it is at most maxWidth.
    const int w = phone ? width() : std::min(width(), maxWidth);
    const int h = std::min(height(), panelHeight());
    // For example, width 700 with w 500 gives x 100. The panel's bottom edge meets the widget's
    // bottom edge.
    return {(width() - w) / 2, height() - h, w, h};
}

void RecordingLanguageSheet::resizeEvent(QResizeEvent *)
{
    m_panel->setGeometry(panelRect());
}

void RecordingLanguageSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = panelRect();
    // The rect is extended 20 px below the widget, so only the top corners show as rounded.
    path.addRoundedRect(r.adjusted(0, 0, 0, 20), 20, 20);
    p.fillPath(path, colors().surface);
}

void RecordingLanguageSheet::mousePressEvent(QMouseEvent *e)
{
    // Beside the narrow panel counts as outside the sheet.
    if (!panelRect().contains(e->position().toPoint())) {
        if (auto *sheet = BottomSheet::of(this))
            sheet->dismiss();
    }
}

} // namespace norvel
