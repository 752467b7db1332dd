#pragma once

#include "core/theme/app_colors.h"

#include <QColor>
#include <QList>
#include <QString>

class QTextCursor;
class QTextCharFormat;

namespace norvel {

// Colours the money amounts, dates and durations, and metrics inside a key point's text.
class EntityHighlighter
{
public:
    struct Span
    {
        int start = 0;
        int end = 0; // exclusive
        QRgb color = 0;
        bool operator==(const Span &) const = default;
    };

    static constexpr QRgb moneyColor = AppColors::emerald400;
    static constexpr QRgb dateColor = AppColors::blue400;
    static constexpr QRgb metricColor = AppColors::amber400;

    // The highlighted phrases, in text order and without overlap: of overlapping phrases the one that
    // starts first wins, of two starting together the longer.
    static QList<Span> spans(const QString &text);

    // Inserts the text at the cursor as plain runs in `base`, the phrases semi-bold in their colours.
    static void insert(QTextCursor &cursor, const QString &text, const QTextCharFormat &base);
};

} // namespace norvel
