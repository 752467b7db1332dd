/*
 * Paints one notice of the banner by hand: a severity icon, a bold one-line title, up to two body
 * lines and a faded chevron, with a real child button for dismissing. resizeEvent places that
 * button at the right edge, and paintEvent derives the text column from the button's geometry.
 * Colours and the icon come from NoticePalette for the notice's severity. A click on either kind
 * of control surfaces as dismissTapped.
 */
#include "presentation/shared/notices/notice_page.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/notices/acknowledge_chip.h"
#include "presentation/shared/notices/notice_palette.h"

#include <QPainter>
#include <QTextLayout>
#include <QToolButton>

namespace norvel {

namespace {

constexpr int padH = 16;
constexpr int iconSize = 22;
constexpr int chevronSize = 16;

// Up to maxLines lines of plain text, the last one cut with an ellipsis when more would follow.
void drawLines(QPainter &p, const QRect &box, const QString &text, const QFont &font, int maxLines)
{
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    // The loop ends early when the text runs out, so an empty text draws no lines at all.
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        const QString part = text.mid(line.textStart(), line.textLength());
        // On the last allowed line, if more text follows, everything from that line onward is
        // collapsed to one line and cut with an ellipsis. This replaces the line's own wrapped
        // part.
        if (i == maxLines - 1 && line.textStart() + line.textLength() < text.size())
            lines.append(fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, box.width()));
        else
            lines.append(part.trimmed());
    }
    layout.endLayout();
    p.setFont(font);
    int y = box.top();
    // Every line in the direction of the whole text, from the left as the banner's rows.
    const bool rightToLeft = text.isRightToLeft();
    for (const QString &l : lines) {
        p.drawText(QRect(box.left(), y, box.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   inDirection(l, rightToLeft));
        y += fm.height();
    }
}

} // namespace

NoticePage::NoticePage(AdminNotice notice, QString lang, QWidget *parent)
    : QWidget(parent), m_notice(std::move(notice)), m_lang(std::move(lang))
{
    setObjectName(QStringLiteral("NoticePage"));
    setCursor(Qt::PointingHandCursor);
    const NoticePalette pal = NoticePalette::of(m_notice.severity);
    // A critical notice gets the Acknowledge chip instead of a close button; both kinds of control
    // feed the same signal.
    if (m_notice.severity == AdminNoticeSeverity::critical) {
        m_control = new AcknowledgeChip(pal.foreground, this);
    } else {
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("dismiss"));
        close->setToolTip(AppTr::t(QStringLiteral("dismiss")));
        close->setIcon(AppIcons::icon(QStringLiteral("close"), pal.foreground, 18));
        close->setIconSize(QSize(18, 18));
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        m_control = close;
    }
    connect(m_control, &QAbstractButton::clicked, this, &NoticePage::dismissTapped);
}

void NoticePage::resizeEvent(QResizeEvent *)
{
    // The control gets at least 32 × 28 so it stays easy to hit, and its right edge sits 12 px in
    // from the widget's edge. Example: width 400 and size 32 × 28 give x = 400 − 16 + 4 − 32 =
    // 356.
    const QSize s = m_control->sizeHint().expandedTo(QSize(32, 28));
    m_control->setGeometry(width() - padH + 4 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void NoticePage::paintEvent(QPaintEvent *)
{
    const NoticePalette pal = NoticePalette::of(m_notice.severity);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), pal.background);
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(padH, (height() - iconSize) / 2, AppIcons::pixmap(pal.icon, pal.foreground, iconSize, dpr));

    // The layout works leftward from the control: an 8 px gap, the 16 px chevron, then 8 px more
    // before the text. Example: control at 356 gives right 348, chevron at 332, text from x = 50
    // with width 274.
    const int right = m_control->geometry().left() - 8;
    const int chevronX = right - chevronSize;
    QColor faded = pal.foreground;
    faded.setAlphaF(0.55);
    p.drawPixmap(chevronX, (height() - chevronSize) / 2,
                 AppIcons::pixmap(QStringLiteral("chevron_right"), faded, chevronSize, dpr));

    const int x = padH + iconSize + 12;
    // Clamped at zero so a very narrow page never gets a negative text width.
    const int w = std::max(0, chevronX - 8 - x);
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    QFont bodyFont = font();
    bodyFont.setPixelSize(13);
    const int th = QFontMetrics(titleFont).height();
    const int bh = QFontMetrics(bodyFont).height();
    const QString body = shownBody();
    // The body takes two lines only when its single-line advance overflows the column, and title +
    // 2 + body is centred as one block. Example: th 18, bh 16, two lines, height 72 gives y = (72
    // − 18 − 2 − 32) / 2 = 10.
    const int bodyLines = QFontMetrics(bodyFont).horizontalAdvance(body) > w ? 2 : 1;
    int y = (height() - th - 2 - bh * bodyLines) / 2;
    p.setPen(pal.foreground);
    p.setFont(titleFont);
    p.drawText(QRect(x, y, w, th), Qt::AlignLeft | Qt::AlignVCenter,
               inOwnDirection(QFontMetrics(titleFont).elidedText(shownTitle().simplified(), Qt::ElideRight, w)));
    y += th + 2;
    // The box is always two body lines tall; drawLines stops earlier when the text ends.
    drawLines(p, QRect(x, y, w, bh * 2), body, bodyFont, 2);
}

} // namespace norvel
