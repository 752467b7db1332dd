#pragma once

#include "core/utils/clipboard.h"

namespace norvel {

class SystemClipboard : public Clipboard
{
public:
    // Throws when the program has no clipboard (no graphical session).
    void setText(const QString &text) override;
    QString text() const override;
};

} // namespace norvel
