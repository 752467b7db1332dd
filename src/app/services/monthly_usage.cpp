/*
 * Keeps one calendar month's usage counters and moves them between the struct, a variant map and
 * JSON text. One table pairs each stored key with its member pointer, and writing, reading and
 * merging all walk it, so a counter added there is handled alike everywhere. Writing adds three
 * totals that sum the built-in and user-key cloud counters. Reading ignores those totals, unless
 * the map has neither per-source audio token key: then it is read as the older layout and credited
 * to the built-in cloud AI.
 */
#include "services/monthly_usage.h"

#include "core/utils/clock.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <utility>

namespace norvel {

namespace {

// The counters with their keys, in the documented order.
const std::pair<const char *, qint64 MonthlyUsage::*> kCounters[] = {
    {"recording_count", &MonthlyUsage::recordingCount},
    {"local_recording_count", &MonthlyUsage::localRecordingCount},
    {"our_gemini_audio_input_tokens", &MonthlyUsage::ourGeminiAudioInputTokens},
    {"our_gemini_output_tokens", &MonthlyUsage::ourGeminiOutputTokens},
    {"our_gemini_summary_count", &MonthlyUsage::ourGeminiSummaryCount},
    {"user_gemini_audio_input_tokens", &MonthlyUsage::userGeminiAudioInputTokens},
    {"user_gemini_output_tokens", &MonthlyUsage::userGeminiOutputTokens},
    {"user_gemini_summary_count", &MonthlyUsage::userGeminiSummaryCount},
};

// A counter value: 0 when missing or null, nothing when it is not an integer.
std::optional<qint64> counter(const QVariantMap &json, const char *key)
{
    const QVariant v = json.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return 0;
    // Every integer type is taken as it is, while a bool, string, list or map yields nothing, so
    // one badly typed counter fails the whole read.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A JSON number may arrive as a double. It counts only when finite, whole and below 9.0e15
        // in size, under the 2^53 limit where doubles hold every integer: 12.0 gives 12, while
        // 12.5, infinity or 1e16 give nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

MonthlyUsage MonthlyUsage::fresh(const QString &monthKey)
{
    MonthlyUsage u;
    u.monthKey = monthKey;
    return u;
}

QString MonthlyUsage::currentMonthKey()
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::nowMs()).toLocalTime().date();
    // Uses the local date of Clock's current time, with the month padded to two digits in base 10,
    // so month 3 gives 03 after the year and a dash.
    return QStringLiteral("%1-%2").arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0'));
}

QVariantMap MonthlyUsage::toJson() const
{
    QVariantMap m;
    m.insert(QStringLiteral("month_key"), monthKey);
    for (const auto &[key, field] : kCounters)
        m.insert(QLatin1String(key), this->*field);
    // Totals add the built-in and user-key values, so 100 and 50 audio tokens give 150; the
    // current layout's reader skips them.
    m.insert(QStringLiteral("audio_input_tokens"), ourGeminiAudioInputTokens + userGeminiAudioInputTokens);
    m.insert(QStringLiteral("output_tokens"), ourGeminiOutputTokens + userGeminiOutputTokens);
    m.insert(QStringLiteral("gemini_summary_count"), ourGeminiSummaryCount + userGeminiSummaryCount);
    return m;
}

QString MonthlyUsage::toJsonText() const
{
    QStringList parts;
    // Escapes a string by letting QJsonDocument write the object {"v": s} compactly, then cutting
    // the five characters {"v": from the front and the closing brace, which leaves the quoted,
    // escaped JSON string.
    const auto quoted = [](const QString &s) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), s}}).toJson(QJsonDocument::Compact))
            .mid(5)
            .chopped(1);
    };
    // Built by hand because QVariantMap sorts its keys and would lose the table's order.
    parts << QStringLiteral("\"month_key\":") + quoted(monthKey);
    for (const auto &[key, field] : kCounters)
        parts << QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\":") + QString::number(this->*field);
    parts << QStringLiteral("\"audio_input_tokens\":")
            + QString::number(ourGeminiAudioInputTokens + userGeminiAudioInputTokens);
    parts << QStringLiteral("\"output_tokens\":") + QString::number(ourGeminiOutputTokens + userGeminiOutputTokens);
    parts << QStringLiteral("\"gemini_summary_count\":")
            + QString::number(ourGeminiSummaryCount + userGeminiSummaryCount);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::optional<MonthlyUsage> MonthlyUsage::fromJson(const QVariantMap &json)
{
    MonthlyUsage u;
    const QVariant key = json.value(QStringLiteral("month_key"));
    if (!key.isValid() || key.isNull())
        u.monthKey = currentMonthKey();
    else if (key.typeId() == QMetaType::QString)
        u.monthKey = key.toString();
    else
        return std::nullopt;

    // Either per-source audio key marks the current layout; with neither, the older keys are read.
    const bool current = json.contains(QStringLiteral("our_gemini_audio_input_tokens"))
        || json.contains(QStringLiteral("user_gemini_audio_input_tokens"));
    if (current) {
        for (const auto &[name, field] : kCounters) {
            const auto v = counter(json, name);
            if (!v)
                return std::nullopt;
            u.*field = *v;
        }
        return u;
    }
    // Older layout: one set of cloud counters, all made by the built-in cloud AI.
    const std::pair<const char *, qint64 MonthlyUsage::*> older[] = {
        {"recording_count", &MonthlyUsage::recordingCount},
        {"audio_input_tokens", &MonthlyUsage::ourGeminiAudioInputTokens},
        {"output_tokens", &MonthlyUsage::ourGeminiOutputTokens},
        {"gemini_summary_count", &MonthlyUsage::ourGeminiSummaryCount},
    };
    // Here local_recording_count and every user-key counter stay 0, so {"audio_input_tokens": 300}
    // yields 300 built-in audio tokens, and toJson reports a total of 300 again.
    for (const auto &[name, field] : older) {
        const auto v = counter(json, name);
        if (!v)
            return std::nullopt;
        u.*field = *v;
    }
    return u;
}

std::optional<MonthlyUsage> MonthlyUsage::fromJsonText(const QString &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object().toVariantMap());
}

MonthlyUsage MonthlyUsage::fieldwiseMax(const MonthlyUsage &other) const
{
    MonthlyUsage out = *this;
    // Only stored counters are compared and the totals follow on writing: built-in audio 100
    // against 80 and user 20 against 60 give 100 and 60, a total of 160.
    for (const auto &[name, field] : kCounters)
        out.*field = std::max(this->*field, other.*field);
    return out;
}

} // namespace norvel
