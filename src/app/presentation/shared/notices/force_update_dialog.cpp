/*
 * Shows a modal dialog that reports the installed version and, when one is given, the cloud
 * version, and offers a button that opens the deployment's store page. The dialog refuses every
 * way of closing it: reject() does nothing, close events are ignored and its window flags leave
 * out a close button. paintEvent draws the surface background itself, with rounded corners only
 * when the window can be translucent. The launcher is held by reference in the button's handler,
 * so it must outlive the dialog.
 */
#include "presentation/shared/notices/force_update_dialog.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/deployment.h"
#include "core/utils/url_launcher.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/theme_follow.h"
#include "presentation/shared/shell/window_translucency.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace norvel {

namespace {
// Makes a wrapping plain-text label at a fixed pixel size and weight. Its colour is the given
// ColorRole member of colors(), applied through followTheme on a transparent background.
QLabel *textLabel(QWidget *parent, const QString &text, int px, QFont::Weight weight, ColorRole role)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setText(text);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    followTheme(l, [l, role] {
        l->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg((colors().*role).name(QColor::HexArgb)));
    });
    return l;
}
} // namespace

ForceUpdateDialog::ForceUpdateDialog(const QString &installed, const QString &cloud, UrlLauncher &launcher,
                                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ForceUpdateDialog"));
    setModal(true);
    // CustomizeWindowHint together with only WindowTitleHint keeps the title bar but drops the
    // close button and the other window buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Rounded only where the screen shows through transparent pixels; elsewhere the corners would be black.
    m_rounded = WindowTranslucency::available();
    // Translucency and m_rounded go together: paintEvent draws rounded corners only when the
    // pixels around them can be transparent.
    setAttribute(Qt::WA_TranslucentBackground, m_rounded);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("system_update"), QColor::fromRgba(AppColors::secondary), 32,
                                     devicePixelRatioF()));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    col->addWidget(
        textLabel(this, AppTr::t(QStringLiteral("forceUpdateTitle")), 20, QFont::Bold, &EchoColors::textPrimary));
    col->addWidget(
        textLabel(this, AppTr::t(QStringLiteral("forceUpdateBody")), 15, QFont::Normal, &EchoColors::textSecondary));
    col->addSpacing(10 - col->spacing());
    m_installed = textLabel(this, AppTr::t(QStringLiteral("forceUpdateInstalled")) + QStringLiteral(": ") + installed,
                            13, QFont::Normal, &EchoColors::textTertiary);
    col->addWidget(m_installed);
    // The cloud line is skipped when the cloud version is empty, which leaves m_cloud null and
    // makes cloudLabel() return nullptr.
    if (!cloud.isEmpty()) {
        m_cloud = textLabel(this, AppTr::t(QStringLiteral("forceUpdateCloud")) + QStringLiteral(": ") + cloud, 13,
                            QFont::Normal, &EchoColors::textTertiary);
        col->addWidget(m_cloud);
    }
    m_store = new QPushButton(AppIcons::icon(QStringLiteral("open_in_new"), QColor::fromRgba(AppColors::white), 16),
                              AppTr::t(QStringLiteral("forceUpdateAction")), this);
    m_store->setObjectName(QStringLiteral("forceUpdateStore"));
    m_store->setCursor(Qt::PointingHandCursor);
    m_store->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                          " border-radius: 10px; padding: 10px 16px; }")
                               .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::secondary)));
    // Opens the store and leaves the dialog open: only an updated program gets past it.
    connect(m_store, &QPushButton::clicked, this,
            [&launcher] { launcher.openUrl(QUrl(Deployment::get().storePageUrl)); });
    col->addWidget(m_store, 0, Qt::AlignRight);
    setMinimumWidth(320);
}

void ForceUpdateDialog::reject()
{ }

void ForceUpdateDialog::closeEvent(QCloseEvent *e)
{
    // Ignoring the event keeps the window open when a close comes from the title bar or the
    // system.
    e->ignore();
}

void ForceUpdateDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors().surface);
    // A zero radius fills the whole rectangle, so an opaque window gets square corners with no
    // unpainted pixels.
    const double radius = m_rounded ? 16 : 0;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace norvel
