/*
 * Builds the one meeting note the export tests share, with fixed values so that each export can be
 * checked against known text.
 */
#include "export_fixtures.h"

namespace norvel::test {

MeetingNote budgetNote()
{
    // The title mixes a colon, an ampersand and an exclamation mark, the transcript is two speaker
    // lines split by a newline, and the five points each carry a different type string.
    return MeetingNote({
        .id = QStringLiteral("note-q3"),
        .transcript = QStringLiteral("Ana: Let's start with the budget.\nBen: Agreed, costs first."),
        .title = QStringLiteral("Q3 Budget: Review & Plan!"),
        .summary = QString(),
        .points = {{QStringLiteral("action"), QStringLiteral("Send the revised budget to finance")},
                   {QStringLiteral("decision"), QStringLiteral("Freeze hiring until Q4")},
                   {QStringLiteral("followup"), QStringLiteral("Check vendor quotes")},
                   {QStringLiteral("discussion"), QStringLiteral("Marketing spend trends")},
                   {QStringLiteral("idea"), QStringLiteral("Try a shared dashboard")}},
        .participants = {QStringLiteral("Ana"), QStringLiteral("Ben")},
        .tags = {QStringLiteral("budget"), QStringLiteral("q3")},
        .category = QStringLiteral("planning"),
        .durationSeconds = 725.4,
        .recordedAt = DateTime::local(2025, 3, 14, 9, 30, 12),
    });
}

} // namespace norvel::test
