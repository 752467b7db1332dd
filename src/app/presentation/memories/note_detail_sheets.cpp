/*
 * Gives the note detail screen's questions their widget answers. Each method builds a bottom sheet
 * or a themed dialog over the stored screen, awaits it, and turns whatever value the sheet or
 * dialog closes with into the type the flows expect. Any other value counts as a dismissal. The
 * screen is held in a QPointer, so each method checks it first and, if it is gone, returns the
 * dismissed or negative answer without showing anything. Sign-in goes to the function given at
 * construction, and the three-way dialogs share askDialog, which maps a pressed button back to an
 * int.
 */
#include "presentation/memories/note_detail_sheets.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/recording_language.h"
#include "presentation/memories/translation_scope_dialog.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/sheet_shell.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Style for the delete sheet's two large buttons. fg, bg and border fill %1, %2 and %3 in that
// order, so each must already be a CSS colour string, such as AppColors::css output or
// "transparent".
QString buttonStyle(const QString &fg, const QString &bg, const QString &border)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; "
                          "padding: 12px; font-weight: 600; }")
        .arg(fg, bg, border);
}

// A dialog with one answer per action, named for tests and pictures; none when it is dismissed.
struct Answer
{
    // Object name given to the action button, so tests can find and press it.
    QString name;
    QString text;
    // The int the dialog yields when this button is pressed; callers store enum values cast to int
    // and cast them back.
    int value;
    // Passed straight to addAction; nullopt leaves the dialog's own button colour.
    std::optional<QColor> color;
};

// Adds one action per answer in list order and returns the pressed answer's value, or nullopt when
// run() yields no value.
QCoro::Task<std::optional<int>> askDialog(QWidget *screen, QString name, QString title, QString message,
                                          QList<Answer> answers)
{
    // The dialog is a child of screen, so it can vanish during the await; the QPointer then reads
    // null and the deleteLater below is skipped.
    QPointer<ThemedDialog> d = new ThemedDialog(screen);
    d->setObjectName(name);
    d->setTitle(title);
    d->setMessage(message);
    for (const Answer &a : answers)
        d->addAction(a.text, a.value, a.color)->setObjectName(a.name);
    // The run task is created first and then moved into co_await.
    auto run = d->run();
    const std::optional<QVariant> r = co_await std::move(run);
    if (d)
        d->deleteLater();
    if (!r)
        co_return std::nullopt;
    // r holds the pressed action's value; toInt recovers it, for example
    // int(EditConflictChoice::keepBoth) for the keep-both button.
    co_return r->toInt();
}

} // namespace

NoteDetailSheets::NoteDetailSheets(QWidget *screen, SignInSheet signInSheet)
    : m_screen(screen), m_signInSheet(std::move(signInSheet))
{ }

// A snack is shown only while the screen exists and is visible; otherwise the text is dropped.
void NoteDetailSheets::showSnack(const QString &text)
{
    if (m_screen && m_screen->isVisible())
        SnackBar::show(m_screen, text);
}

QCoro::Task<SignInOutcome> NoteDetailSheets::signIn()
{
    // An empty SignInSheet function is treated like a dismissed sheet.
    if (!m_screen || !m_signInSheet)
        co_return SignInOutcome::dismissed;
    // The screen was checked just above; the callback receives it as a raw pointer. The same
    // pattern recurs before each await below.
    QWidget *screen = m_screen;
    const SignInOutcome outcome = co_await m_signInSheet(screen);
    co_return outcome;
}

// The three buttons close the sheet with true, with false, or with no value. Only a Bool answer is
// kept, so cancel and any other way of closing both give nullopt.
QCoro::Task<std::optional<bool>> NoteDetailSheets::askDeleteScope()
{
    if (!m_screen)
        co_return std::nullopt;
    // The content widget has no parent here; it is handed to BottomSheet::show below.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("deleteNoteSheet"));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(24, 12, 24, 24);
    v->setSpacing(12);
    SheetParts::addDragHandle(v, content, &EchoColors::border);
    auto *icon = new QLabel(content);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("trash"), QColor::fromRgba(AppColors::error), 32));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = SheetParts::titleLabel(AppTr::t(QStringLiteral("deleteNote")), content, 1.3);
    title->setAlignment(Qt::AlignHCenter);
    SheetParts::setTextRole(title, &EchoColors::textPrimary);
    v->addWidget(title);
    auto *body = SheetParts::plainLabel(AppTr::t(QStringLiteral("deleteNoteConfirm")), content);
    body->setAlignment(Qt::AlignHCenter);
    SheetParts::setTextRole(body, &EchoColors::textSecondary);
    v->addWidget(body);
    auto *everywhere = new QPushButton(AppTr::t(QStringLiteral("deleteEverywhere")), content);
    everywhere->setObjectName(QStringLiteral("deleteEverywhere"));
    everywhere->setStyleSheet(buttonStyle(AppColors::css(AppColors::white), AppColors::css(AppColors::error),
                                          AppColors::css(AppColors::error)));
    auto *device = new QPushButton(AppTr::t(QStringLiteral("deviceOnly")), content);
    device->setObjectName(QStringLiteral("deviceOnly"));
    device->setStyleSheet(
        buttonStyle(AppColors::css(AppColors::error), QStringLiteral("transparent"), AppColors::css(AppColors::error)));
    auto *cancel = new QPushButton(AppTr::t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("deleteCancel"));
    cancel->setFlat(true);
    followTheme(cancel, [cancel] {
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
                                  .arg(colors().textSecondary.name()));
    });
    v->addWidget(everywhere);
    v->addWidget(device);
    v->addWidget(cancel);
    // BottomSheet::of finds the sheet hosting content, and its close value becomes the answer
    // awaited at the show call.
    QObject::connect(everywhere, &QPushButton::clicked, content, [content] { BottomSheet::of(content)->close(true); });
    QObject::connect(device, &QPushButton::clicked, content, [content] { BottomSheet::of(content)->close(false); });
    // close() with no argument yields a non-Bool answer, which the check below turns into nullopt.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { BottomSheet::of(content)->close(); });
    QWidget *screen = m_screen;
    const QVariant answer = co_await BottomSheet::show(screen, content);
    if (answer.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer.toBool();
}

// A dismissed dialog gives nullopt, which value_or turns into false, so only an explicit confirm
// deletes the audio.
QCoro::Task<bool> NoteDetailSheets::confirmDeleteAudio()
{
    if (!m_screen)
        co_return false;
    ConfirmSpec spec{AppTr::t(QStringLiteral("deleteAudioOnly")), AppTr::t(QStringLiteral("deleteAudioOnlyConfirm")),
                     AppTr::t(QStringLiteral("cancel")), AppTr::t(QStringLiteral("delete")), true};
    QWidget *screen = m_screen;
    const std::optional<bool> r = co_await showConfirmDialog(screen, spec);
    co_return r.value_or(false);
}

// Same shape as confirmDeleteAudio: dismissal counts as not confirmed.
QCoro::Task<bool> NoteDetailSheets::confirmClearText()
{
    if (!m_screen)
        co_return false;
    ConfirmSpec spec{AppTr::t(QStringLiteral("clearText")), AppTr::t(QStringLiteral("clearTextConfirm")),
                     AppTr::t(QStringLiteral("cancel")), AppTr::t(QStringLiteral("clearText")), true};
    QWidget *screen = m_screen;
    const std::optional<bool> r = co_await showConfirmDialog(screen, spec);
    co_return r.value_or(false);
}

// Enum values travel through askDialog as ints and are cast back below. Only keep-mine carries the
// accent colour. A dismissal returns nullopt, which the interface treats as going back to the
// editor.
QCoro::Task<std::optional<EditConflictChoice>> NoteDetailSheets::resolveEditConflict()
{
    if (!m_screen)
        co_return std::nullopt;
    const QColor accent = QColor::fromRgba(AppColors::secondary);
    QList<Answer> answers{
        {QStringLiteral("conflictTakeTheirs"), AppTr::t(QStringLiteral("editConflictTakeTheirs")),
         int(EditConflictChoice::takeTheirs), std::nullopt},
        {QStringLiteral("conflictKeepBoth"), AppTr::t(QStringLiteral("editConflictKeepBoth")),
         int(EditConflictChoice::keepBoth), std::nullopt},
        {QStringLiteral("conflictKeepMine"), AppTr::t(QStringLiteral("editConflictKeepMine")),
         int(EditConflictChoice::keepMine), accent},
    };
    auto asking
        = askDialog(m_screen, QStringLiteral("editConflictDialog"), AppTr::t(QStringLiteral("editConflictTitle")),
                    AppTr::t(QStringLiteral("editConflictMessage")), std::move(answers));
    const std::optional<int> r = co_await std::move(asking);
    if (!r)
        co_return std::nullopt;
    // r can only be one of the three values listed above, so the cast back stays within the enum.
    co_return EditConflictChoice(*r);
}

// A missing screen and a dismissed dialog both map to stay, so unsaved text is never lost without
// an explicit discard.
QCoro::Task<UnsavedEditChoice> NoteDetailSheets::askLeaveUnsavedEdit()
{
    if (!m_screen)
        co_return UnsavedEditChoice::stay;
    // Discard is drawn in the error colour and save in emerald.
    QList<Answer> answers{
        {QStringLiteral("unsavedStay"), AppTr::t(QStringLiteral("unsavedEditStay")), int(UnsavedEditChoice::stay),
         std::nullopt},
        {QStringLiteral("unsavedDiscard"), AppTr::t(QStringLiteral("unsavedEditDiscard")),
         int(UnsavedEditChoice::discard), QColor::fromRgba(AppColors::error)},
        {QStringLiteral("unsavedSave"), AppTr::t(QStringLiteral("save")), int(UnsavedEditChoice::save),
         QColor::fromRgba(AppColors::emerald400)},
    };
    auto asking = askDialog(m_screen, QStringLiteral("unsavedEditDialog"), AppTr::t(QStringLiteral("unsavedEditTitle")),
                            AppTr::t(QStringLiteral("unsavedEditMessage")), std::move(answers));
    const std::optional<int> r = co_await std::move(asking);
    co_return r ? UnsavedEditChoice(*r) : UnsavedEditChoice::stay;
}

// The sheet holds a cloud notice and one row per recording language. A row closes the sheet with
// that language's display name, and only a QString answer is returned.
QCoro::Task<std::optional<QString>> NoteDetailSheets::pickTranslateLanguage()
{
    if (!m_screen)
        co_return std::nullopt;
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *note = new QWidget(body);
    auto *nh = new QHBoxLayout(note);
    nh->setContentsMargins(4, 0, 4, 6);
    auto *cloud = new QLabel(note);
    followTheme(cloud,
                [cloud] { cloud->setPixmap(AppIcons::pixmap(QStringLiteral("cloud"), colors().textTertiary, 14)); });
    auto *noteText = SheetParts::plainLabel(AppTr::t(QStringLiteral("translateUsesCloud")), note);
    SheetParts::setTextRole(noteText, &EchoColors::textTertiary);
    nh->addWidget(cloud, 0, Qt::AlignTop);
    nh->addWidget(noteText, 1);
    v->addWidget(note);
    for (const RecordingLanguage &lang : recordingLanguages()) {
        auto *row = new QPushButton(lang.displayName, body);
        // The row's object name is the prefix plus the display name, so tests can pick a row by
        // language.
        row->setObjectName(QStringLiteral("translateTo_") + lang.displayName);
        row->setCursor(Qt::PointingHandCursor);
        followTheme(row, [row] {
            row->setStyleSheet(
                QStringLiteral("QPushButton { text-align: left; color: %1; background: transparent; border: none; "
                               "padding: 10px 8px; } QPushButton:hover { background: %2; border-radius: 8px; }")
                    .arg(colors().textPrimary.name(), colors().border.name()));
        });
        // The name is copied into the lambda because lang is a loop reference that does not
        // outlive this iteration.
        const QString name = lang.displayName;
        QObject::connect(row, &QPushButton::clicked, row, [row, name] {
            // of() can return null, and that case is checked; the row then does nothing.
            if (auto *sheet = BottomSheet::of(row))
                sheet->close(name);
        });
        v->addWidget(row);
    }
    auto *shell
        = new SheetShell(AppTr::t(QStringLiteral("translateSummaryTo")), QStringLiteral("translate"), body, 0.6);
    shell->setObjectName(QStringLiteral("translateSheet"));
    QWidget *screen = m_screen;
    BottomSheetOptions options;
    options.paintPanel = false;
    const QVariant answer = co_await BottomSheet::show(screen, shell, options);
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString();
}

// Cancel yields false and translate yields true. bindTranslateButton gives the body control of the
// translate button. The scope is read only when translate was pressed and the body still exists;
// the body is a child of d, so it can be gone after the await.
QCoro::Task<std::optional<TranslationScope>> NoteDetailSheets::pickTranslationScope(QString languageName)
{
    if (!m_screen)
        co_return std::nullopt;
    QPointer<ThemedDialog> d = new ThemedDialog(m_screen);
    d->setObjectName(QStringLiteral("translationScopeDialog"));
    // The title is the localized heading and the language name, joined by an em dash.
    d->setTitle(AppTr::t(QStringLiteral("translateScopeTitle")) + QStringLiteral(" — ") + languageName);
    auto *body = new TranslationScopeDialog(d);
    d->setBodyWidget(body);
    d->addAction(AppTr::t(QStringLiteral("cancel")), false);
    QPushButton *go = d->addAction(AppTr::t(QStringLiteral("translate")), true, QColor::fromRgba(AppColors::secondary));
    body->bindTranslateButton(go);
    QPointer<TranslationScopeDialog> scopeView(body);
    auto run = d->run();
    const std::optional<QVariant> r = co_await std::move(run);
    std::optional<TranslationScope> scope;
    if (r && r->toBool() && scopeView)
        scope = scopeView->scope();
    if (d)
        d->deleteLater();
    co_return scope;
}

} // namespace norvel
