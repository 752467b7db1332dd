/*
 * Offers Apple or Google sign-in for the cloud AI in a bottom sheet, plus an optional button for
 * the on-device fallback. A sign-in button starts signIn. It disables every button, awaits the
 * AuthService, and then closes with signedIn, shows an error and re-enables, or just re-enables on
 * cancel. showCloudAiSignInSheet turns off the panel painting, because paintEvent draws its own
 * background. It maps an int closing value back to a SignInOutcome, and any other value counts as
 * dismissed.
 */
#include "presentation/shared/pickers/cloud_ai_sign_in_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/snack_bar.h"
#include "services/auth_service.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Changes the label in place and returns it, so it can wrap a creating call.
QLabel *centredLabel(QLabel *l)
{
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

// Hides SheetParts::plainLabel in this file, so every plain label here is centred.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    return centredLabel(SheetParts::plainLabel(text, parent));
}

QString filledButtonStyle(const QColor &background, const QColor &text)
{
    return QStringLiteral("QPushButton { border: none; border-radius: 12px; background: %1; color: %2; "
                          "font-weight: 600; padding: 0 16px; } QPushButton:disabled { background: %3; }")
        .arg(background.name(), text.name(),
             QColor(background.red(), background.green(), background.blue(), 110).name(QColor::HexArgb));
}

// The rounded tile with the orange-to-red gradient and the white cloud icon.
class CloudTile : public QWidget
{
public:
    explicit CloudTile(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor::fromRgba(AppColors::accentOrange));
        g.setColorAt(1, QColor::fromRgba(AppColors::primary));
        QPainterPath path;
        path.addRoundedRect(rect(), 18, 18);
        p.fillPath(path, g);
        // A 32 px icon at offset 16 centres it in the 64 px tile: 16 + 32 + 16 = 64.
        p.drawPixmap(16, 16,
                     AppIcons::pixmap(QStringLiteral("cloud_sync"), QColor::fromRgba(AppColors::white), 32,
                                      devicePixelRatioF()));
    }
};

// Classifies by substrings of the exception text only. A match on either one counts as Apple
// sign-in being unavailable.
bool isAppleUnavailable(const QString &error)
{
    return error.contains(QLatin1String("AuthorizationErrorCode.unknown"))
        || error.contains(QLatin1String("error 1000"));
}

} // namespace

CloudAiSignInSheet::CloudAiSignInSheet(AuthService &auth, bool allowWhisperFallback, QWidget *parent)
    : QWidget(parent), m_auth(auth)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 12, 24, 24);
    v->setSpacing(12);

    QWidget *handle = SheetParts::addDragHandle(v, this, QColor::fromRgba(AppColors::gray500), 36);
    v->addSpacing(8);
    v->addWidget(new CloudTile(this), 0, Qt::AlignHCenter);

    auto *title = centredLabel(SheetParts::titleLabel(AppTr::t(QStringLiteral("cloudAiSignInTitle")), this, 1.35));
    v->addWidget(title);

    auto *body = plainLabel(AppTr::t(QStringLiteral("cloudAiSignInBody")), this);
    body->setObjectName(QStringLiteral("body"));
    v->addWidget(body);
    v->addSpacing(8);

    // Apple's button follows the text colour of the theme: near-black on light, white on dark.
    m_apple = new QPushButton(AppTr::t(QStringLiteral("continueWithApple")), this);
    m_apple->setObjectName(QStringLiteral("apple"));
    m_google = new QPushButton(QStringLiteral("G   ") + AppTr::t(QStringLiteral("continueWithGoogle")), this);
    m_google->setObjectName(QStringLiteral("google"));
    m_google->setStyleSheet(
        filledButtonStyle(QColor::fromRgba(AppColors::googleBlue), QColor::fromRgba(AppColors::white)));
    // Both buttons get the same minimum height and are laid out Apple first, then Google.
    for (QPushButton *b : {m_apple, m_google}) {
        b->setMinimumHeight(48);
        v->addWidget(b);
    }
    // Without the deployment's OAuth client Google cannot work, nor Apple without the platform's
    // dialog: neither is offered where it cannot work.
    m_google->setVisible(m_auth.googleAvailable());
    m_apple->setVisible(m_auth.appleAvailable());
    // With neither, the sheet says where signing in does work rather than leaving no way at all.
    m_emailHint = plainLabel(AppTr::t(QStringLiteral("cloudAiSignInEmailHint")), this);
    m_emailHint->setObjectName(QStringLiteral("emailHint"));
    // The hint shows only when both buttons are hidden.
    m_emailHint->setVisible(!m_auth.googleAvailable() && !m_auth.appleAvailable());
    v->addWidget(m_emailHint);
    if (allowWhisperFallback) {
        m_fallback = new QPushButton(AppTr::t(QStringLiteral("cloudAiSignInFallback")), this);
        m_fallback->setObjectName(QStringLiteral("fallback"));
        m_fallback->setMinimumHeight(48);
        v->addWidget(m_fallback);
        connect(m_fallback, &QPushButton::clicked, this, [this] {
            // The fallback closes with fellBack unless the sheet is already closing.
            if (auto *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
                sheet->close(int(SignInOutcome::fellBack));
        });
    }
    // Colours depend on whether the theme is dark. Dark gives a white title and a white Apple
    // button with zinc-900 text and icon. Light inverts this. The handle and body use gray-400 on
    // dark and gray-500 on light.
    followTheme(this, [this, handle, title, body] {
        const bool dark = ThemeController::instance().current().isDark();
        const QColor titleColor = dark ? QColor::fromRgba(AppColors::white) : QColor::fromRgba(AppColors::zinc900);
        const QColor bodyColor = QColor::fromRgba(dark ? AppColors::gray400 : AppColors::gray500);
        const QColor onApple = dark ? QColor::fromRgba(AppColors::zinc900) : QColor::fromRgba(AppColors::white);
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(bodyColor.name()));
        SheetParts::setTextColor(title, titleColor);
        SheetParts::setTextColor(body, bodyColor);
        SheetParts::setTextColor(m_emailHint, titleColor);
        m_apple->setIcon(AppIcons::icon(QStringLiteral("apple"), onApple, 20));
        m_apple->setStyleSheet(filledButtonStyle(titleColor, onApple));
        if (m_fallback)
            m_fallback->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 12px; "
                                                     "background: transparent; color: %2; }")
                                          .arg(bodyColor.name(), titleColor.name()));
    });
    connect(m_apple, &QPushButton::clicked, this, [this] { unawaited(signIn(true)); });
    connect(m_google, &QPushButton::clicked, this, [this] { unawaited(signIn(false)); });
}

void CloudAiSignInSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeController::instance().current().isDark();
    QPainterPath path;
    const QRectF r = rect();
    // The rect is extended 24 px below the widget, so the bottom corners are clipped away and only
    // the top corners show rounded.
    path.addRoundedRect(r.adjusted(0, 0, 0, 24), 24, 24);
    p.fillPath(path, dark ? QColor::fromRgba(AppColors::zinc900) : QColor::fromRgba(AppColors::white));
}

bool CloudAiSignInSheet::stillShown() const
{
    const BottomSheet *sheet = BottomSheet::of(this);
    // False when the widget is not inside a bottom sheet or that sheet is already closing.
    return sheet && !sheet->isClosing();
}

void CloudAiSignInSheet::setBusy(bool busy)
{
    m_busy = busy;
    // m_fallback may be null when the fallback was not allowed.
    for (QPushButton *b : {m_apple, m_google, m_fallback}) {
        if (b)
            b->setEnabled(!busy);
    }
}

QCoro::Task<void> CloudAiSignInSheet::signIn(bool apple)
{
    // A second click while a sign-in runs is ignored, even if it arrives before the buttons are
    // disabled.
    if (m_busy)
        co_return;
    QPointer<CloudAiSignInSheet> self(this);
    setBusy(true);
    AuthService &auth = m_auth;
    std::optional<UserCredential> credential;
    QString error;
    bool failed = false;
    // The failure is only recorded in the handler, so the sheet-still-shown check below runs
    // before any message is shown.
    try {
        if (apple)
            credential = co_await auth.signInWithApple();
        else
            credential = co_await auth.signInWithGoogle();
    } catch (const std::exception &e) {
        failed = true;
        error = QString::fromUtf8(e.what());
    }
    // A sign-in that ends after the sheet went away changes nothing here.
    if (!self || !self->stillShown())
        co_return;
    if (failed) {
        // The Apple-unavailable case gets a translated explanation. Every other failure shows the
        // generic sign-in error with the exception text.
        if (apple && isAppleUnavailable(error))
            SnackBar::show(self, AppTr::t(QStringLiteral("appleSignInUnavailable")));
        else
            SnackBar::showError(self, QStringLiteral("signInFailed"), error);
        self->setBusy(false);
        co_return;
    }
    if (!credential) {
        // Cancelled: the sheet stays open without a message.
        self->setBusy(false);
        co_return;
    }
    // stillShown was true above, so the sheet exists and is not closing.
    BottomSheet::of(self)->close(int(SignInOutcome::signedIn));
}

[[nodiscard]] QCoro::Task<SignInOutcome> showCloudAiSignInSheet(QWidget *context, AuthService &auth,
                                                                bool allowWhisperFallback)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    // Panel painting is off here because the sheet paints its own background.
    options.paintPanel = false; // the sheet paints its own, in the sign-in colours
    QWidget *content = new CloudAiSignInSheet(auth, allowWhisperFallback);
    const QVariant answer = co_await BottomSheet::show(context, content, options);
    // An int value is the outcome the sheet closed with. Anything else, such as a tap outside or a
    // drag, counts as dismissed.
    if (answer.typeId() == QMetaType::Int)
        co_return SignInOutcome(answer.toInt());
    co_return SignInOutcome::dismissed;
}

} // namespace norvel
