/*
 * Holds the codes chosen on the sync-language sheet for a fixed list of notes. The constructor
 * makes sure the source code is chosen, and tap then adds or drops codes. estimateBytes passes the
 * notes and the current choice to SyncPayloadEstimator, and levelFor grades that size.
 */
#include "services/sync_language_selection.h"

#include "core/utils/recording_language.h"
#include "services/sync_payload_estimator.h"

#include <algorithm>

namespace norvel {

namespace {
const QString kSource = SyncPayloadEstimator::sourceLanguage;
}

SyncLanguageSelection::SyncLanguageSelection(QList<MeetingNote> notes, QStringList stored)
    : m_notes(std::move(notes)), m_selected(std::move(stored))
{
    // Without the original fields nothing could be uploaded at all (the service refuses such a set).
    if (!m_selected.contains(kSource))
        m_selected.prepend(kSource);
}

QList<SyncLanguageSelection::Choice> SyncLanguageSelection::choices() const
{
    // The source code comes first, then each variant code once, in the order the notes first show
    // it.
    QStringList codes{kSource};
    for (const MeetingNote &n : m_notes) {
        for (const QString &code : n.variantsByLang().keys()) {
            if (!codes.contains(code))
                codes.append(code);
        }
    }
    QList<Choice> out;
    for (const QString &code : codes) {
        const RecordingLanguage *lang = code == kSource ? nullptr : recordingLanguageByCode(code);
        out.append({code, lang ? lang->displayName : code.toUpper()});
    }
    // out always holds the source entry, so begin() + 1 is valid and the sort never moves that
    // entry.
    std::stable_sort(out.begin() + 1, out.end(), [](const Choice &a, const Choice &b) {
        return QString::compare(a.sortLabel, b.sortLabel, Qt::CaseSensitive) < 0;
    });
    return out;
}

void SyncLanguageSelection::tap(const QString &code)
{
    if (!m_selected.contains(code)) {
        m_selected.append(code);
        return;
    }
    // Example: with [__source__, de], tapping de removes it, tapping __source__ does nothing, and
    // tapping fr appends it.
    if (m_selected.size() > 1 && code != kSource)
        m_selected.removeAll(code);
}

qint64 SyncLanguageSelection::estimateBytes() const
{
    return SyncPayloadEstimator::estimateBytes(m_notes, m_selected);
}

SyncLanguageSelection::SizeLevel SyncLanguageSelection::levelFor(qint64 bytes)
{
    // Over means at least 20971520 bytes (the hard cap); near means at least 16777216.
    if (bytes > 20971519)
        return SizeLevel::over;
    if (bytes > 16777215)
        return SizeLevel::near;
    return SizeLevel::normal;
}

} // namespace norvel
