#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace norvel {

// A malformed cadence document: a field of the wrong type that cannot simply be ignored.
class FeedbackCadenceFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How often the bubble may ask for feedback. Durations in seconds.
struct FeedbackCadence
{
    QString mode;
    int minNotesToAsk = 1;
    qint64 initialDelay = 0;
    qint64 normalCooldown = 0;
    qint64 postSubmitCooldown = 0;
    qint64 longSubmitCooldown = 0;

    static FeedbackCadence dev();
    static FeedbackCadence test();
    static FeedbackCadence production();
    // The preset of that name, or nothing for any other name.
    static std::optional<FeedbackCadence> preset(const QString &mode);

    // From the data of config/feedback_cadence (nothing when it does not exist). Throws
    // FeedbackCadenceFormatException when "mode" is not a string, "custom" not a map or "min_notes_to_ask"
    // not a number; any other "custom" value that is not a number is ignored.
    static FeedbackCadence fromFirestore(const std::optional<QVariantMap> &data);

    bool operator==(const FeedbackCadence &) const = default;
};

} // namespace norvel
