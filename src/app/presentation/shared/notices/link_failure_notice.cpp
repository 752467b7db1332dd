/*
 * Builds and opens a themed dialog for an address that could not be opened, showing the text to
 * copy and offering a Close action and a copy action. copyFor decides what that text is and how
 * the copy action is labelled. show trims the text for display only and copies the full text when
 * the dialog answers true. The dialog deletes itself on close, and the returned pointer is to a
 * dialog that is already running.
 */
#include "presentation/shared/notices/link_failure_notice.h"

#include "core/l10n/app_tr.h"
#include "core/theme/echo_colors.h"
#include "core/utils/clipboard.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QUrlQuery>

namespace norvel {

namespace {
// Longer text is shown cut to this many characters, the last one an ellipsis; the clipboard still
// receives all of it.
constexpr int shownAddressChars = 160;
} // namespace

LinkFailureNotice::Copy LinkFailureNotice::copyFor(const QUrl &url)
{
    if (url.isLocalFile())
        return {url.toLocalFile(), QStringLiteral("shareCopyPath")};
    // The scheme is compared without regard to case, so MAILTO: is handled here as well.
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        const QString recipient = url.path(QUrl::FullyDecoded);
        if (!recipient.isEmpty())
            return {recipient, QStringLiteral("copyAddress")};
        const QUrlQuery query(url);
        const QString subject = query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
        const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        // Example: mailto:?subject=Hi&body=Text has no recipient, so it copies "Hi", a blank line
        // and "Text". With no subject, only the body is copied.
        return {subject.isEmpty() ? body : subject + QStringLiteral("\n\n") + body, QStringLiteral("copy")};
    }
    // Any other scheme copies the whole address in percent-encoded form.
    return {url.toString(QUrl::FullyEncoded), QStringLiteral("copyAddress")};
}

ThemedDialog *LinkFailureNotice::show(QWidget *parent, const QUrl &url, Clipboard &clipboard)
{
    const Copy copy = copyFor(url);
    auto *dialog = new ThemedDialog(parent ? parent : QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("linkFailureNotice"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QStringLiteral("open_in_new"), QColor::fromRgba(AppColors::error));
    dialog->setTitle(AppTr::t(QStringLiteral("openLinkFailedTitle")));
    dialog->setMessage(AppTr::t(QStringLiteral("openLinkFailedBody")));
    QString shown = copy.text;
    if (shown.size() > shownAddressChars)
        shown = shown.left(shownAddressChars - 1) + QChar(0x2026);
    auto *address = new QLabel(shown, dialog);
    address->setObjectName(QStringLiteral("address"));
    address->setTextFormat(Qt::PlainText);
    address->setWordWrap(true);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->setBodyWidget(address);
    // Close answers false and the copy action answers true; only a true answer puts the text on
    // the clipboard.
    dialog->addAction(AppTr::t(QStringLiteral("close")), false);
    dialog->addAction(AppTr::t(copy.labelKey), true, QColor::fromRgba(AppColors::secondary));
    // The coroutine holds the clipboard by reference and its own copy of the text, so the
    // clipboard must outlive the dialog. run() is started while the dialog surely exists, and the
    // coroutine resumes with its answer after show has returned.
    unawaited([](QPointer<ThemedDialog> d, Clipboard &clip, QString text) -> QCoro::Task<void> {
        auto run = d->run();
        const std::optional<QVariant> answer = co_await std::move(run);
        if (answer && answer->toBool())
            clip.setText(text);
    }(QPointer<ThemedDialog>(dialog), clipboard, copy.text));
    return dialog;
}

} // namespace norvel
