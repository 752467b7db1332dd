#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace norvel {

class Clipboard;
class ThemedDialog;

// Tells the user that no program could open an address and offers to copy it, so it can be opened by hand.
class LinkFailureNotice
{
public:
    // What the copy action puts on the clipboard and the key of its label: the web address, the mail
    // recipient, the message of a mail without one, or the file's path.
    struct Copy
    {
        QString text;
        QString labelKey;
    };
    static Copy copyFor(const QUrl &url);

    // Opens the notice over parent (the active window when none) and leaves it; it deletes itself on close.
    static ThemedDialog *show(QWidget *parent, const QUrl &url, Clipboard &clipboard);
};

} // namespace norvel
