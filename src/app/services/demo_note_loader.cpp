/*
 * Produces the meeting note that the empty library shows as a sample. load fetches the
 * per-language document from the store that the injected accessor returns and turns its fields
 * into a note with fromDocument, which builds on builtInSample. A missing document gives
 * builtInSample directly, and any std::exception raised while fetching or decoding is logged and
 * also gives builtInSample.
 */
#include "services/demo_note_loader.h"

#include "core/utils/log.h"
#include "services/document_store.h"
#include "services/note_cloud_document.h"

namespace norvel {

// The accessor is only called inside load, so constructing the loader touches no store.
DemoNoteLoader::DemoNoteLoader(std::function<DocumentStore &()> store) : m_store(std::move(store))
{ }

// Built afresh on each call. The transcript is the eleven paragraphs joined by blank lines, and
// the points, participants and tags are fixed English text.
MeetingNote DemoNoteLoader::builtInSample()
{
    const QStringList paragraphs{
        QStringLiteral(
            "Speaker 1: Morning, everyone. Let's keep this short: we need to lock the launch plan for the new "
            "scheduling feature before Friday."),
        QStringLiteral("Speaker 2: The calendar sync is done on our side. The only open item is the time-zone bug that "
                       "shows meetings an hour off for some users."),
        QStringLiteral("Speaker 3: I reproduced it yesterday. It happens when the device zone changes after the event "
                       "was created. I can have a fix ready by Wednesday."),
        QStringLiteral("Speaker 1: Good. Then we ship on Thursday, not Monday. Does anyone object?"),
        QStringLiteral("Speaker 4: No objection, but marketing needs two days for the announcement, so Thursday works "
                       "only if they start today."),
        QStringLiteral("Speaker 1: Maya, can you brief them this afternoon?"),
        QStringLiteral("Speaker 4: Yes, I'll send them the release notes draft after this call."),
        QStringLiteral("Speaker 2: We should also decide whether the feature is on by default. I'd rather start with "
                       "an opt-in for the first week."),
        QStringLiteral("Speaker 3: Agreed. Opt-in keeps the support load manageable while we watch the error rates."),
        QStringLiteral("Speaker 1: Then it's opt-in for the first week. Tom, please set up the dashboard for the error "
                       "rates before launch."),
        QStringLiteral("Speaker 2: Will do. Let's check in again on Wednesday to confirm the fix landed."),
    };
    const QList<MeetingPoint> points{
        {QStringLiteral("decision"), QStringLiteral("The launch moves from Monday to Thursday.")},
        {QStringLiteral("decision"), QStringLiteral("The feature starts as opt-in for the first week.")},
        {QStringLiteral("action"), QStringLiteral("Speaker 3 fixes the time-zone bug by Wednesday.")},
        {QStringLiteral("action"),
         QStringLiteral("Maya briefs marketing this afternoon with the release notes draft.")},
        {QStringLiteral("action"), QStringLiteral("Tom sets up the error-rate dashboard before launch.")},
        {QStringLiteral("followup"), QStringLiteral("Check in on Wednesday to confirm the fix has landed.")},
        {QStringLiteral("discussion"), QStringLiteral("Calendar sync is finished; only the time-zone bug remains.")},
        {QStringLiteral("discussion"),
         QStringLiteral("The bug appears when the device zone changes after an event is created.")},
        {QStringLiteral("discussion"), QStringLiteral("Marketing needs two days to prepare the announcement.")},
        {QStringLiteral("discussion"),
         QStringLiteral("Opt-in keeps the support load manageable while error rates are watched.")},
        {QStringLiteral("discussion"), QStringLiteral("Nobody objected to the Thursday launch.")},
    };
    // Designated initializers fill the note in one expression; members not named keep their
    // defaults.
    return MeetingNote({
        .transcript = paragraphs.join(QStringLiteral("\n\n")),
        .title = QStringLiteral("Scheduling Feature Launch Plan"),
        .summary = QStringLiteral("The team moved the launch of the scheduling feature to Thursday so the time-zone "
                                  "bug can be fixed first. It will ship as opt-in for the first week while error "
                                  "rates are watched."),
        .points = points,
        .participants = {QStringLiteral("Speaker 1"), QStringLiteral("Speaker 2 (Tom)"), QStringLiteral("Speaker 3"),
                         QStringLiteral("Speaker 4 (Maya)")},
        .tags = {QStringLiteral("product-launch"), QStringLiteral("scheduling"), QStringLiteral("bug-fix"),
                 QStringLiteral("time-zones"), QStringLiteral("marketing"), QStringLiteral("opt-in"),
                 QStringLiteral("release-plan")},
        .category = QStringLiteral("standup"),
        .durationSeconds = 480.0,
    });
}

// Calls builtInSample each time to supply the base note to readContent together with the "[Demo] "
// text; anything readContent throws reaches the caller.
MeetingNote DemoNoteLoader::fromDocument(const QVariantMap &f)
{
    return NoteCloudDocument::readContent(f, builtInSample(), QStringLiteral("[Demo] "));
}

QCoro::Task<MeetingNote> DemoNoteLoader::load(QString code)
{
    // Example: an empty code reads config/demo_notes/languages/en.
    if (code.isEmpty())
        code = QStringLiteral("en");
    try {
        // documentPath throws when the code is ".", ".." or contains "/", and the catch below
        // turns that into the sample. So "pt/BR" yields the built-in note instead of reaching a
        // nested path.
        const QString path = QStringLiteral("config/demo_notes/languages/") + DocumentStore::documentPath({code});
        // get answers nullopt for a missing document, so an absent language falls back to the
        // sample without a log line.
        const std::optional<Document> doc = co_await m_store().get(path);
        if (!doc)
            co_return builtInSample();
        co_return fromDocument(doc->fields);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Demo] Firestore fetch failed (%1): %2").arg(code, QString::fromUtf8(e.what())));
    }
    // Reached only after a caught exception.
    co_return builtInSample();
}

} // namespace norvel
