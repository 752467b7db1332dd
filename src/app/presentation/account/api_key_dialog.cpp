/*
 * A themed dialog for entering an AI key, whose ask() coroutine runs it and turns the closing
 * action into a SettingsUi::KeyAnswer. The constructor builds the guide button, a masked field,
 * and the Cancel, optional Remove and Save actions, each tagged with a Result value. The event
 * filter blocks copy and cut in the field. Choosing the guide sets a flag and rejects; ask()
 * checks that flag before the action result and then empties the field.
 */
#include "presentation/account/api_key_dialog.h"

#include "core/l10n/app_tr.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/deployment.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bullet_password_style.h"
#include "presentation/shared/kit/theme_follow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

// The values passed to addAction and read back from run()'s result in ask().
enum Result { cancelResult, removeResult, saveResult };

} // namespace

ApiKeyDialog::ApiKeyDialog(QWidget *parent, const QString &initialKey, bool canRemove) : ThemedDialog(parent)
{
    setObjectName(QStringLiteral("ApiKeyDialog"));
    setTitle(AppTr::t(QStringLiteral("geminiApiKeyTitle")));
    const QColor accent = QColor::fromRgba(AppColors::primary);
    const QColor accentLight = QColor::fromRgba(AppColors::secondary);

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    m_guide = new QPushButton(AppIcons::icon(QStringLiteral("lightbulb"), accentLight, 18),
                              AppTr::t(QStringLiteral("howToGetKeyButton")) + QStringLiteral("  \u203A"), body);
    m_guide->setObjectName(QStringLiteral("howToGetKey"));
    m_guide->setCursor(Qt::PointingHandCursor);
    m_guide->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:10px;"
                                          "padding:10px 12px;text-align:left;font-weight:600;}")
                               .arg(accentLight.name(),
                                    AppColors::withAlpha(AppColors::primary, 26).name(QColor::HexArgb),
                                    AppColors::withAlpha(AppColors::primary, 90).name(QColor::HexArgb)));
    connect(m_guide, &QPushButton::clicked, this, [this] {
        // Typed text is discarded: the guide replaces the dialog.
        m_guideChosen = true;
        // Rejecting closes the dialog; ask() reads m_guideChosen to tell this apart from Cancel.
        reject();
    });
    col->addWidget(m_guide);

    m_field = new QLineEdit(body);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    // The style is parented to the field so it is deleted with it, because QWidget::setStyle does
    // not take ownership.
    auto *bullets = new BulletPasswordStyle;
    bullets->setParent(m_field);
    m_field->setStyle(bullets);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_field->setDragEnabled(false);
    m_field->setAcceptDrops(false);
    m_field->installEventFilter(this);
    m_field->setPlaceholderText(Deployment::get().aiKeyPrefix + QStringLiteral("..."));
    m_field->setText(initialKey);
    // Restyled on theme changes through followTheme; the focus border keeps the fixed accent
    // colour.
    followTheme(m_field, [f = m_field, accent] {
        const EchoColors &c = colors();
        f->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;"
                                        "padding:10px 12px;}QLineEdit:focus{border:1px solid %4;}")
                             .arg(c.background.name(), c.textPrimary.name(), c.border.name(), accent.name()));
    });
    col->addWidget(m_field);
    setBodyWidget(body);

    m_cancel = addAction(AppTr::t(QStringLiteral("cancel")), int(cancelResult));
    // Remove exists only when the caller allows it; otherwise m_remove stays null.
    if (canRemove)
        m_remove = addAction(AppTr::t(QStringLiteral("remove")), int(removeResult), QColor::fromRgba(AppColors::error));
    m_save = addAction(AppTr::t(QStringLiteral("save")), int(saveResult), accentLight);
    m_save->setDefault(true);
}

bool ApiKeyDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Copy and cut do nothing here: the key leaves the field only through Save.
    if (watched == m_field && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // ShortcutOverride is caught too, so a window-level copy shortcut cannot act before the
        // field sees the key; accepting the event and returning true swallows both kinds.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) {
            event->accept();
            return true;
        }
    }
    return ThemedDialog::eventFilter(watched, event);
}

QCoro::Task<SettingsUi::KeyAnswer> ApiKeyDialog::ask()
{
    // The dialog may be deleted while run() is awaited, and the guard stops any member access
    // after that.
    QPointer<ApiKeyDialog> self(this);
    // Reset so that a reused dialog does not report the guide from an earlier run.
    m_guideChosen = false;
    auto running = run();
    const auto result = co_await std::move(running);
    SettingsUi::KeyAnswer answer;
    if (!self)
        co_return answer;
    // The guide flag wins over the result, since choosing the guide also rejects.
    if (m_guideChosen) {
        answer.action = SettingsUi::KeyAction::guide;
    } else if (result) {
        switch (result->toInt()) {
        case saveResult:
            answer.action = SettingsUi::KeyAction::save;
            answer.text = m_field->text();
            break;
        case removeResult:
            answer.action = SettingsUi::KeyAction::remove;
            break;
        default:
            answer.action = SettingsUi::KeyAction::cancel;
        }
    }
    // Cleared on every completed run, whatever was chosen, so the key does not stay in the widget.
    m_field->clear();
    co_return answer;
}

} // namespace norvel
