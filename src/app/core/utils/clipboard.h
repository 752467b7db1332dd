#pragma once

#include <QString>

namespace norvel {

// The system clipboard's text.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
};

} // namespace norvel
