/*
 * Builds the feedback cadence from three fixed presets and an optional cloud config map.
 * fromFirestore takes the preset named by "mode", or production when the mode is absent or
 * unknown. It then lets numeric fields under "custom" override the note count and the four
 * durations, which are converted from minutes to seconds. A wrong type for mode, custom or
 * min_notes_to_ask throws; any other bad custom value is skipped.
 */
#include "services/feedback_cadence.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace norvel {

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kDay = 86400;

// A missing key and a stored null read the same.
bool isAbsent(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Only integer and floating types count; booleans and numeric strings do not. NaN and infinities
// are rejected, so wholePart never truncates a non-finite value.
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

// Cut to the whole part; held inside a range where minutes still fit in seconds.
qint64 wholePart(const QVariant &v)
{
    // 1e12 minutes times 60 is 6e13, far inside qint64, so the multiplication by kMinute cannot
    // overflow. Example: 2.9 gives 2, -2.9 gives -2 (trunc rounds toward zero), 5e15 gives 1e12.
    constexpr double kLimit = 1e12;
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return qint64(std::trunc(std::clamp(v.toDouble(), -kLimit, kLimit)));
    return std::clamp<qint64>(v.toLongLong(), qint64(-kLimit), qint64(kLimit));
}

// A missing key or a non-number leaves target untouched, unlike min_notes_to_ask, which throws.
// Example: 90 becomes 5400 seconds.
void overrideMinutes(const QVariantMap &custom, const char *key, qint64 &target)
{
    const QVariant v = custom.value(QString::fromLatin1(key));
    if (isNumber(v))
        target = wholePart(v) * kMinute;
}

} // namespace

FeedbackCadence FeedbackCadence::dev()
{
    // Fields in order: mode, minNotesToAsk, initialDelay, normalCooldown, postSubmitCooldown,
    // longSubmitCooldown. Here that is one minute, five minutes and fifteen minutes.
    return {QStringLiteral("dev"), 1, 60, 300, 900, 900};
}

FeedbackCadence FeedbackCadence::test()
{
    return {QStringLiteral("test"), 1, 3600, kDay, 2 * kDay, 2 * kDay};
}

FeedbackCadence FeedbackCadence::production()
{
    return {QStringLiteral("production"), 1, 3600, 7 * kDay, 45 * kDay, 180 * kDay};
}

// Exact, case-sensitive match, so "Dev" yields nothing.
std::optional<FeedbackCadence> FeedbackCadence::preset(const QString &mode)
{
    if (mode == QLatin1String("dev"))
        return dev();
    if (mode == QLatin1String("test"))
        return test();
    if (mode == QLatin1String("production"))
        return production();
    return std::nullopt;
}

FeedbackCadence FeedbackCadence::fromFirestore(const std::optional<QVariantMap> &data)
{
    // No document at all means production, with no type checks.
    if (!data)
        return production();
    const QVariant mode = data->value(QStringLiteral("mode"));
    if (!isAbsent(mode) && mode.metaType().id() != QMetaType::QString)
        throw FeedbackCadenceFormatException("feedback cadence: mode is not a string");
    // An absent mode reads as an empty string, which matches no preset. So a missing mode and an
    // unknown mode both fall back to production without an error.
    FeedbackCadence c = preset(mode.toString()).value_or(production());

    const QVariant customValue = data->value(QStringLiteral("custom"));
    if (isAbsent(customValue))
        return c;
    if (customValue.metaType().id() != QMetaType::QVariantMap)
        throw FeedbackCadenceFormatException("feedback cadence: custom is not a map");
    const QVariantMap custom = customValue.toMap();
    if (const QVariant n = custom.value(QStringLiteral("min_notes_to_ask")); !isAbsent(n)) {
        if (!isNumber(n))
            throw FeedbackCadenceFormatException("feedback cadence: min_notes_to_ask is not a number");
        // Clamping keeps huge values inside int. Zero and negative counts are stored as they are.
        c.minNotesToAsk = int(std::clamp<qint64>(wholePart(n), INT_MIN, INT_MAX));
    }
    overrideMinutes(custom, "initial_delay_minutes", c.initialDelay);
    overrideMinutes(custom, "normal_cooldown_minutes", c.normalCooldown);
    overrideMinutes(custom, "post_submit_cooldown_minutes", c.postSubmitCooldown);
    overrideMinutes(custom, "long_submit_cooldown_minutes", c.longSubmitCooldown);
    return c;
}

} // namespace norvel
