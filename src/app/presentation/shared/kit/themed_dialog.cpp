#include "presentation/shared/kit/themed_dialog.h"

#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/resume_once.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/shell/window_translucency.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

constexpr int kShadow = 18; // room around the panel for its shadow, where the screen can show it

} // namespace

// Dims the window behind an open dialog, as a sheet's scrim does, so the dialog does not blend into the
// page. It follows the window's size and goes with the dialog.
class DialogScrim : public QWidget
{
public:
    explicit DialogScrim(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("dialogScrim"));
        window->installEventFilter(this);
        setGeometry(window->rect());
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppColors::withAlpha(AppColors::black, 138));
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
};

ThemedDialog::ThemedDialog(QWidget *parent)
    : QDialog(parent), m_icon(new QLabel(this)), m_title(new QLabel(this)), m_message(new QLabel(this))
{
    setWindowFlag(Qt::FramelessWindowHint);
    // Rounded corners need a screen that shows through transparent pixels; elsewhere they would be black.
    m_rounded = WindowTranslucency::available();
    setAttribute(Qt::WA_TranslucentBackground, m_rounded);
    setMaximumWidth(560);
    auto *outer = new QVBoxLayout(this);
    const int shadow = m_rounded ? kShadow : 0;
    outer->setContentsMargins(24 + shadow, 24 + shadow, 24 + shadow, 16 + shadow);
    outer->setSpacing(16);
    // The floor of the width goes through the layout, not the window: a window's own minimum would
    // keep the layout from widening it when a longer text comes in (a link or button renamed while
    // open), and the text would be cut at both ends.
    outer->addStrut(280 - 2 * (24 + shadow));
    m_icon->hide();
    outer->addWidget(m_icon, 0, Qt::AlignLeft);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->hide();
    outer->addWidget(m_title);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->hide();
    outer->addWidget(m_message);
    m_body = new QVBoxLayout();
    outer->addLayout(m_body);
    m_actions = new QHBoxLayout();
    m_actions->addStretch();
    outer->addLayout(m_actions);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &ThemedDialog::applyTheme);
    applyTheme();
}

void ThemedDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void ThemedDialog::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void ThemedDialog::setBodyWidget(QWidget *body)
{
    m_body->addWidget(body);
}

void ThemedDialog::setIcon(const QString &iconName, const QColor &color)
{
    m_icon->setPixmap(AppIcons::pixmap(iconName, color, 28, devicePixelRatioF()));
    m_icon->show();
}

QPushButton *ThemedDialog::addAction(const QString &text, const QVariant &result, std::optional<QColor> color)
{
    auto *b = new QPushButton(text, this);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    if (color)
        b->setProperty("norvelActionColor", *color);
    connect(b, &QPushButton::clicked, this, [this, result] {
        m_result = result;
        accept();
    });
    m_actions->addWidget(b);
    applyTheme();
    return b;
}

QCoro::Task<std::optional<QVariant>> ThemedDialog::run()
{
    m_result.reset();
    setWindowModality(Qt::WindowModal);
    auto result = std::make_shared<std::optional<QVariant>>();
    ResumeOnce finished([this, result](ResumeOnce::Wake wake) {
        connect(this, &QDialog::finished, [this, result, wake] {
            *result = m_result;
            wake();
        });
        connect(this, &QObject::destroyed, wake);
    });
    open();
    co_await finished;
    co_return *result;
}

void ThemedDialog::applyTheme()
{
    const auto &t = ThemeController::instance().current();
    const EchoColors &c = t.colors;
    QFont titleFont = t.titleMedium.font(font());
    m_title->setFont(titleFont);
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, c.textPrimary);
    m_title->setPalette(tp);
    m_message->setFont(t.bodyMedium.font(font()));
    QPalette mp = m_message->palette();
    mp.setColor(QPalette::WindowText, c.textSecondary);
    m_message->setPalette(mp);
    // Only the action row: buttons of the body keep the look their owner gave them.
    for (int i = 0; i < m_actions->count(); ++i) {
        auto *b = qobject_cast<QPushButton *>(m_actions->itemAt(i)->widget());
        if (!b)
            continue;
        const QVariant col = b->property("norvelActionColor");
        const QColor fg = col.isValid() ? col.value<QColor>() : c.textPrimary;
        b->setStyleSheet(
            QStringLiteral("QPushButton{color:%1;background:transparent;border:none;padding:8px 12px;"
                           "font-weight:600;}QPushButton:hover{background:%2;border-radius:8px;}")
                .arg(fg.name(QColor::HexArgb), QColor(fg.red(), fg.green(), fg.blue(), 24).name(QColor::HexArgb)));
    }
    update();
}

bool ThemedDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // A window's minimum size leaves out wrapped text: a line that appears while the dialog is open (a
    // sign-in error) would otherwise squeeze the fields and cut its own last line. The dialog grows to
    // the height its content needs at its width, and keeps at least that; grown while open, it keeps
    // its centre, as a window manager may not keep its place through the resize.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight(isVisible());
    return handled;
}

void ThemedDialog::fitHeight(bool keepCentre)
{
    if (!layout() || !layout()->hasHeightForWidth())
        return;
    const int needed = layout()->totalHeightForWidth(width());
    // Grown before the minimum is raised: raising it first would resize the dialog about its corner.
    if (height() < needed && keepCentre) {
        QRect grown(pos(), QSize(width(), needed));
        grown.moveCenter(geometry().center());
        setGeometry(grown); // place and size in one request to the window manager
        setAttribute(Qt::WA_Moved, false); // still centred by the dialog, not placed by its owner
    } else if (height() < needed) {
        resize(width(), needed);
    }
    setMinimumHeight(needed);
}

void ThemedDialog::showEvent(QShowEvent *event)
{
    // The first sizing takes the height for the text's preferred width, before the width is capped; the
    // final height must be in place before the dialog is centred and mapped.
    fitHeight(false);
    QDialog::showEvent(event);
    if (!m_scrim && parentWidget())
        m_scrim = new DialogScrim(parentWidget()->window());
}

void ThemedDialog::hideEvent(QHideEvent *event)
{
    delete m_scrim.data();
    QDialog::hideEvent(event);
}

QRect ThemedDialog::panelRect() const
{
    const int shadow = m_rounded ? kShadow : 0;
    return rect().adjusted(shadow, shadow, -shadow, -shadow);
}

void ThemedDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double radius = m_rounded ? 16 : 0;
    const QRectF panel = QRectF(panelRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_rounded) {
        // A soft shadow, a little lower than the panel, fading out over the margin.
        p.setPen(Qt::NoPen);
        for (int i = kShadow; i > 0; i -= 2) {
            QColor shade(0, 0, 0, int(60.0 * (1.0 - double(i) / kShadow) / (kShadow / 2)));
            p.setBrush(shade);
            p.drawRoundedRect(panel.adjusted(-i, -i + 4, i, i + 4), radius + i, radius + i);
        }
    }
    path.addRoundedRect(panel, radius, radius);
    p.fillPath(path, colors().surface);
    p.setPen(QPen(colors().border, 1));
    p.drawPath(path);
}

[[nodiscard]] QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget *parent, ConfirmSpec spec)
{
    QPointer<ThemedDialog> d = new ThemedDialog(parent);
    d->setTitle(spec.title);
    d->setMessage(spec.message);
    d->addAction(spec.cancelText, false);
    d->addAction(spec.confirmText, true,
                 spec.destructive ? std::optional<QColor>(QColor::fromRgba(AppColors::error))
                                  : std::optional<QColor>(QColor::fromRgba(AppColors::secondary)));
    auto run = d->run();
    const auto r = co_await std::move(run);
    if (d)
        d->deleteLater();
    if (!r)
        co_return std::nullopt;
    co_return r->toBool();
}

} // namespace norvel
