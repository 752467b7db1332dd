#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace norvel {

enum class FeedbackRating { lovingIt, ok, frustrating };

inline QString feedbackRatingName(FeedbackRating r)
{
    switch (r) {
    case FeedbackRating::lovingIt:
        return QStringLiteral("lovingIt");
    case FeedbackRating::ok:
        return QStringLiteral("ok");
    case FeedbackRating::frustrating:
        break;
    }
    return QStringLiteral("frustrating");
}

// One answer of the feedback sheet. tags: identifiers in the order they were chosen, each once.
struct FeedbackSubmission
{
    FeedbackRating rating = FeedbackRating::ok;
    QStringList tags;
    std::optional<QString> screen;
};

} // namespace norvel
