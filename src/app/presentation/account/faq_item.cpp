/*
 * Builds one collapsible FAQ entry: a flat header button holding an icon, the question and a
 * chevron, with an answer label below it that starts hidden. A click on the header calls toggle,
 * which flips m_expanded, shows or hides the answer and redraws the chevron through showChevron.
 * Icon and chevron pixmaps are set inside theme-following callbacks so their colours track the
 * theme. paintEvent draws the rounded card behind it all.
 */
#include "presentation/account/faq_item.h"

#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

FaqItem::FaqItem(const QString &question, const QString &answer, const QString &iconName, const QColor &iconColor,
                 QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 4, 14, 4);
    col->setSpacing(0);

    auto *header = new QPushButton(this);
    header->setObjectName(QStringLiteral("faqHeader"));
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(10);
    auto *q = SheetParts::styledLabel(question, header, 17, QFont::Medium, &EchoColors::textPrimary);
    q->setObjectName(QStringLiteral("faqQuestion"));
    // Clicks on the text pass through to the header button beneath, so the whole row toggles.
    q->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icons sit in boxes as tall as the question's first line, so they centre on it however many
    // lines follow.
    const int line = q->heightForWidth(QWIDGETSIZE_MAX / 2); // one line, as the label lays it out
    m_icon = new QLabel(header);
    m_icon->setObjectName(QStringLiteral("faqIcon"));
    m_icon->setAlignment(Qt::AlignCenter);
    // Example: a 22 px line gives a 16 by 22 box; a line shorter than 16 px still gets 16.
    m_icon->setFixedSize(16, std::max(16, line));
    followTheme(m_icon, [this, iconName, iconColor] {
        m_icon->setPixmap(AppIcons::pixmap(iconName, iconColor.isValid() ? iconColor : colors().textTertiary, 16,
                                           devicePixelRatioF()));
    });
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(q, 1);
    m_chevron = new QLabel(header);
    m_chevron->setAlignment(Qt::AlignCenter);
    m_chevron->setFixedSize(20, std::max(20, line));
    followTheme(m_chevron, [this] { showChevron(); });
    row->addWidget(m_chevron, 0, Qt::AlignTop);
    // One line at least; a longer question grows the header through its layout's height for its width
    // (a button's own height is fixed to its text-less hint).
    QSizePolicy grow(QSizePolicy::Preferred, QSizePolicy::Preferred);
    grow.setHeightForWidth(true);
    header->setSizePolicy(grow);
    // The 20 added is the row's top and bottom margins of 10 each, so a 22 px line gives a 42 px
    // header.
    header->setMinimumHeight(std::max(line, 20) + 20);
    m_question = q;
    connect(header, &QPushButton::clicked, this, &FaqItem::toggle);
    m_header = header;
    col->addWidget(header);

    m_answer = SheetParts::styledLabel(answer, this, 15, QFont::Normal, &EchoColors::textSecondary);
    m_answer->setObjectName(QStringLiteral("faqAnswer"));
    // The 26 px left margin is the icon width of 16 plus the row spacing of 10, so the answer
    // starts under the question text.
    m_answer->setContentsMargins(26, 0, 0, 10);
    m_answer->hide();
    col->addWidget(m_answer);
}

void FaqItem::toggle()
{
    m_expanded = !m_expanded;
    m_answer->setVisible(m_expanded);
    showChevron();
}

void FaqItem::showChevron()
{
    // Up arrow while expanded, down while collapsed; it reads m_expanded, so it must run after the
    // flag changes.
    m_chevron->setPixmap(AppIcons::pixmap(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                          colors().textTertiary, 20, devicePixelRatioF()));
}

void FaqItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1 px border on pixel centres, so it draws crisp and inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, colors().surface);
    p.setPen(QPen(colors().border, 1));
    p.drawPath(path);
}

} // namespace norvel
