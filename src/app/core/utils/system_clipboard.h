#pragma once

#include "core/utils/clipboard.h"

#include <stdexcept>

namespace norvel {

// The program runs without a graphical session, so there is no clipboard to write to.
class ClipboardUnavailableException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SystemClipboard : public Clipboard
{
public:
    // Throws when the program has no clipboard (no graphical session).
    void setText(const QString &text) override;
    QString text() const override;
};

} // namespace norvel
