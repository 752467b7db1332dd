#include "presentation/account/faq_item.h"

#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/app_icons.h"
#include "presentation/shared/sheet_parts.h"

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
    const EchoColors &c = colors();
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
    auto *icon = new QLabel(header);
    icon->setPixmap(AppIcons::pixmap(iconName, iconColor, 16, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *q = SheetParts::styledLabel(question, header, 17, QFont::Medium, c.textPrimary);
    q->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(q, 1);
    m_chevron = new QLabel(header);
    m_chevron->setPixmap(AppIcons::pixmap(QStringLiteral("expand_more"), c.textTertiary, 20, devicePixelRatioF()));
    row->addWidget(m_chevron, 0, Qt::AlignTop);
    header->setMinimumHeight(row->sizeHint().height());
    connect(header, &QPushButton::clicked, this, &FaqItem::toggle);
    m_header = header;
    col->addWidget(header);

    m_answer = SheetParts::styledLabel(answer, this, 15, QFont::Normal, c.textSecondary);
    m_answer->setObjectName(QStringLiteral("faqAnswer"));
    m_answer->setContentsMargins(26, 0, 0, 10);
    m_answer->hide();
    col->addWidget(m_answer);
}

void FaqItem::toggle()
{
    m_expanded = !m_expanded;
    m_answer->setVisible(m_expanded);
    m_chevron->setPixmap(AppIcons::pixmap(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                          colors().textTertiary, 20, devicePixelRatioF()));
}

void FaqItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, colors().surface);
    p.setPen(QPen(colors().border, 1));
    p.drawPath(path);
}

} // namespace norvel
