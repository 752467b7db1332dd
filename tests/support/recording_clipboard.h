/*
 * A clipboard that keeps each text set on it, in order, and throws instead when fail is set.
 */
#pragma once

#include "core/utils/clipboard.h"

#include <QStringList>

#include <stdexcept>

namespace norvel::test {

class RecordingClipboard : public Clipboard
{
public:
    void setText(const QString &text) override
    {
        if (fail)
            throw std::runtime_error("clipboard refused");
        texts << text;
    }
    // Reads back the last text set, or an empty string before any.
    QString text() const override { return texts.isEmpty() ? QString() : texts.last(); }

    QStringList texts;
    bool fail = false;
};

} // namespace norvel::test
