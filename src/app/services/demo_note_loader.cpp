#include "services/demo_note_loader.h"

#include "core/utils/log.h"
#include "data/models/note_duration.h"
#include "services/document_store.h"

#include <stdexcept>

namespace norvel {

namespace {
QString textField(const QVariantMap &f, const char *key, const QString &fallback)
{
    const QVariant v = f.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.metaType() != QMetaType::fromType<QString>())
        throw std::runtime_error(std::string("field ") + key + " is not text");
    return v.toString();
}

QStringList textList(const QVariantMap &f, const char *key, const QStringList &fallback)
{
    const QVariant v = f.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.metaType() != QMetaType::fromType<QVariantList>())
        throw std::runtime_error(std::string("field ") + key + " is not a list");
    QStringList out;
    for (const QVariant &item : v.toList()) {
        if (item.metaType() != QMetaType::fromType<QString>())
            throw std::runtime_error(std::string("field ") + key + " holds a value that is not text");
        out.append(item.toString());
    }
    return out;
}

QList<MeetingPoint> pointList(const QVariantMap &f, const QList<MeetingPoint> &fallback)
{
    const QVariant v = f.value(QStringLiteral("points"));
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.metaType() != QMetaType::fromType<QVariantList>())
        throw std::runtime_error("field points is not a list");
    QList<MeetingPoint> out;
    for (const QVariant &item : v.toList()) {
        if (item.metaType() != QMetaType::fromType<QVariantMap>())
            throw std::runtime_error("a point is not a map");
        const QVariantMap p = item.toMap();
        out.append(MeetingPoint{textField(p, "type", QStringLiteral("discussion")), textField(p, "text", QString())});
    }
    return out;
}

double duration(const QVariantMap &f)
{
    constexpr double kSampleSeconds = 480.0;
    const QVariant v = f.value(QStringLiteral("duration_seconds"));
    if (!v.isValid() || v.isNull())
        return kSampleSeconds;
    double seconds = 0;
    if (v.metaType() == QMetaType::fromType<qint64>())
        seconds = double(v.toLongLong());
    else if (v.metaType() == QMetaType::fromType<double>())
        seconds = v.toDouble();
    else
        throw std::runtime_error("field duration_seconds is not a number");
    // A length no recording has reads as an absent one, as in a synced note.
    if (!usableDurationSeconds(seconds)) {
        logLine(QStringLiteral("[Demo] duration ") + QString::number(seconds) + QStringLiteral(" ignored"));
        return kSampleSeconds;
    }
    return seconds;
}
} // namespace

DemoNoteLoader::DemoNoteLoader(std::function<DocumentStore &()> store) : m_store(std::move(store))
{ }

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

MeetingNote DemoNoteLoader::fromDocument(const QVariantMap &f)
{
    const MeetingNote sample = builtInSample();
    return MeetingNote({
        .transcript = textField(f, "transcript", sample.transcript()),
        .title = textField(f, "title", *sample.title()),
        .summary = textField(f, "summary", *sample.summary()),
        .points = pointList(f, sample.points()),
        .participants = textList(f, "participants", sample.participants()),
        .tags = textList(f, "tags", sample.tags()),
        .category = textField(f, "category", QStringLiteral("standup")),
        .durationSeconds = duration(f),
    });
}

QCoro::Task<MeetingNote> DemoNoteLoader::load(QString code)
{
    if (code.isEmpty())
        code = QStringLiteral("en");
    try {
        const QString path = QStringLiteral("config/demo_notes/languages/") + DocumentStore::documentPath({code});
        const std::optional<Document> doc = co_await m_store().get(path);
        if (!doc)
            co_return builtInSample();
        co_return fromDocument(doc->fields);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Demo] Firestore fetch failed (%1): %2").arg(code, QString::fromUtf8(e.what())));
    }
    co_return builtInSample();
}

} // namespace norvel
