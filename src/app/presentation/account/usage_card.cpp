/*
 * Builds the monthly usage card from a MonthlyUsage snapshot. It shows a heading, the month key
 * and the total recordings, then tinted group cards for local recordings and the app's Gemini
 * usage. A group for the user's own key is added only when at least one of its three counts is
 * above zero. setUsage removes every row and rebuilds them all, so it can be called repeatedly,
 * and text colours are read at build time. Counts pass through formatCount, which abbreviates
 * thousands and millions to one rounded decimal. ownKeyGroupShown detects the own-key group by its
 * object name.
 */
#include "presentation/account/usage_card.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/account/account_style.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Plain text format keeps usage labels from being interpreted as rich text.
QLabel *text(const QString &t, QWidget *parent, int px, QFont::Weight weight, const QColor &color)
{
    auto *l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    AccountStyle::setLook(l, px, weight, color);
    return l;
}

class Dot : public QWidget
{
public:
    // The dot is always 8×8 pixels, so the ellipse drawn in its rect is a circle.
    Dot(QColor color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// A label that wraps rather than widen the card past a narrow window.
QLabel *wrappedText(const QString &t, QWidget *parent, int px, QFont::Weight weight, const QColor &color)
{
    // A WrappingLabel is used here so long labels break onto new lines instead of forcing the card
    // wider.
    auto *l = new WrappingLabel(parent);
    l->setText(t);
    AccountStyle::setLook(l, px, weight, color);
    return l;
}

QWidget *statRow(const QString &label, qint64 value, QRgb dot, const QString &caption, QWidget *parent)
{
    const EchoColors &c = colors();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("usageRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // The label gets stretch 1 and takes the spare width, while the value and caption keep their
    // natural widths.
    h->addWidget(new Dot(QColor::fromRgba(dot), row), 0, Qt::AlignVCenter);
    h->addWidget(wrappedText(label, row, 14, QFont::Normal, c.textSecondary), 1);
    QLabel *v = text(UsageCard::formatCount(value), row, 14, QFont::DemiBold, c.textPrimary);
    v->setObjectName(QStringLiteral("usageValue"));
    h->addWidget(v);
    // The caption is added only when non-empty and is prefixed with a middle dot.
    if (!caption.isEmpty())
        h->addWidget(wrappedText(QStringLiteral("· ") + caption, row, 12, QFont::Normal, c.textTertiary));
    return row;
}

// A box tinted with its colour, a stripe along its left edge, its icon and title above its rows.
class GroupCard : public QWidget
{
public:
    GroupCard(QRgb color, const QString &icon, const QString &title, QWidget *parent)
        : QWidget(parent), m_color(QColor::fromRgba(color))
    {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(14, 10, 12, 10);
        v->setSpacing(4);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        auto *ic = new QLabel(this);
        ic->setPixmap(AppIcons::pixmap(icon, m_color, 16, devicePixelRatioF()));
        head->addWidget(ic);
        head->addWidget(text(title, this, 14, QFont::Bold, colors().textPrimary), 1);
        v->addLayout(head);
        // The card's own layout, which already holds the header, is where callers append rows, so
        // rows appear beneath the title.
        m_rows = v;
    }
    QVBoxLayout *rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 10, 10);
        QColor tint = m_color;
        // The colour at 8% opacity tints the whole box.
        tint.setAlphaF(0.08f);
        p.fillPath(box, tint);
        // Clipping to the rounded box makes the 3px stripe follow the left corners.
        p.setClipPath(box);
        p.fillRect(QRect(0, 0, 3, height()), m_color);
    }

private:
    QColor m_color;
    QVBoxLayout *m_rows;
};
} // namespace

UsageCard::UsageCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UsageCard"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(16, 14, 16, 14);
    m_rows->setSpacing(8);
}

QString UsageCard::formatCount(qint64 n)
{
    // Whole tenths, halves up, in integers: a binary fraction would round 1,450 down to 1.4K.
    const auto tenths = [](qint64 v, qint64 unit) {
        // unit/20 is half a tenth, so adding it rounds halves up. For 1450 and unit 1000,
        // (1450+50)/100 = 15, giving "1.5". For 1550, the result is 16, giving "1.6".
        const qint64 t = (v + unit / 20) / (unit / 10);
        return QString::number(t / 10) + QLatin1Char('.') + QString::number(t % 10);
    };
    // Thresholds are checked from largest to smallest, so a million or more always uses M.
    if (n >= 1000000)
        return tenths(n, 1000000) + QStringLiteral("M");
    if (n >= 1000)
        return tenths(n, 1000) + QStringLiteral("K");
    // Values below 1000 are shown unabbreviated.
    return QString::number(n);
}

bool UsageCard::ownKeyGroupShown() const
{
    return findChild<QWidget *>(QStringLiteral("ownKeyGroup")) != nullptr;
}

void UsageCard::setUsage(const MonthlyUsage &u)
{
    // Items are taken from the front until the layout is empty. Deleting each row widget also
    // deletes the labels and group rows parented to it.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const EchoColors &c = colors();
    m_rows->addWidget(text(AppTr::t(QStringLiteral("monthlyUsage")), this, 16, QFont::Bold, c.textPrimary));
    m_rows->addWidget(text(u.monthKey, this, 12, QFont::Normal, c.textTertiary));
    m_rows->addWidget(
        statRow(AppTr::t(QStringLiteral("recordings")), u.recordingCount, AppColors::violet600, QString(), this));

    auto *local = new GroupCard(AppColors::green500, QStringLiteral("smartphone"),
                                AppTr::t(QStringLiteral("usageGroupLocal")), this);
    local->rows()->addWidget(statRow(AppTr::t(QStringLiteral("localRecordings")), u.localRecordingCount,
                                     AppColors::green500, AppTr::t(QStringLiteral("noTokenCost")), local));
    m_rows->addWidget(local);

    const auto aiRows = [](GroupCard *g, qint64 summaries, qint64 audio, qint64 output) {
        g->rows()->addWidget(
            statRow(AppTr::t(QStringLiteral("geminiSummariesLeft")), summaries, AppColors::secondary, QString(), g));
        g->rows()->addWidget(
            statRow(AppTr::t(QStringLiteral("audioAiTokens")), audio, AppColors::teal500, QString(), g));
        g->rows()->addWidget(
            statRow(AppTr::t(QStringLiteral("outputTokens")), output, AppColors::amber500, QString(), g));
    };
    auto *ours = new GroupCard(AppColors::secondary, QStringLiteral("cloud"),
                               AppTr::t(QStringLiteral("usageGroupOurGemini")), this);
    aiRows(ours, u.ourGeminiSummaryCount, u.ourGeminiAudioInputTokens, u.ourGeminiOutputTokens);
    m_rows->addWidget(ours);
    // The own-key group is added only if any of its three counts is positive.
    if (u.userGeminiAudioInputTokens > 0 || u.userGeminiOutputTokens > 0 || u.userGeminiSummaryCount > 0) {
        auto *own = new GroupCard(AppColors::amber500, QStringLiteral("key"),
                                  AppTr::t(QStringLiteral("usageGroupUserGemini")), this);
        // ownKeyGroupShown looks the group up by this name.
        own->setObjectName(QStringLiteral("ownKeyGroup"));
        aiRows(own, u.userGeminiSummaryCount, u.userGeminiAudioInputTokens, u.userGeminiOutputTokens);
        m_rows->addWidget(own);
    }
}

void UsageCard::paintEvent(QPaintEvent *)
{
    // The card outline is drawn in the theme's border colour, which is read on each paint.
    AccountStyle::paintCard(this, colors().border);
}

} // namespace norvel
