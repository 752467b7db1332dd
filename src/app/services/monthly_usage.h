#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace norvel {

// Where a piece of work ran.
enum class UsageSource {
    local, // on the device; costs no tokens
    ourGemini, // the built-in cloud AI through the proxy
    userGemini, // the Gemini API with the user's own key
};

// The usage counters of one calendar month.
struct MonthlyUsage
{
    QString monthKey; // "2026-03"
    qint64 recordingCount = 0;
    qint64 localRecordingCount = 0;
    qint64 ourGeminiAudioInputTokens = 0;
    qint64 ourGeminiOutputTokens = 0;
    qint64 ourGeminiSummaryCount = 0;
    qint64 userGeminiAudioInputTokens = 0;
    qint64 userGeminiOutputTokens = 0;
    qint64 userGeminiSummaryCount = 0;

    bool operator==(const MonthlyUsage &) const = default;

    static MonthlyUsage fresh(const QString &monthKey);
    // Year, "-", two-digit month of the local date of now.
    static QString currentMonthKey();

    // The stored and cloud form (counters as integers, totals included).
    QVariantMap toJson() const;
    // The same map as JSON text, keys in their documented order.
    QString toJsonText() const;

    // Reads the current and the older layout; nothing when a counter is not an integer or the month key is
    // not text. Missing values read as 0, a missing month key as the current month's.
    static std::optional<MonthlyUsage> fromJson(const QVariantMap &json);
    static std::optional<MonthlyUsage> fromJsonText(const QString &text);

    // Each counter the larger of the two; the month key is this one's.
    MonthlyUsage fieldwiseMax(const MonthlyUsage &other) const;
};

} // namespace norvel
