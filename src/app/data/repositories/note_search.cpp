/*
 * Ranks notes against a typed query and summarizes how tags are used. A query is lowered and split
 * into words, and each word adds a fixed weight for every field of a note's search text that
 * contains it. filterAndRank applies the starred and tag filters, keeps only notes scoring above
 * zero, and orders them best first, with newer notes first on ties. Once transcripts total 4 MiB,
 * scoring runs on worker threads. tagCounts, tagsByUse and recentTagVocabulary order tags by how
 * often or how recently they were used.
 */
#include "data/repositories/note_search.h"

#include "core/utils/thread_priority.h"

#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace norvel::noteSearch {

namespace {

// Tie-break date for notes without a creation date, so they sort as if created on 1 January 2000
// local time; it is built once, on first use.
const DateTime &year2000()
{
    static const DateTime d = DateTime::local(2000, 1, 1);
    return d;
}

// Byte-for-byte match with no case folding of its own; searchWords is what lowers the query.
bool contains(const QByteArray &hay, const QByteArray &word)
{
    return ::memmem(hay.constData(), size_t(hay.size()), word.constData(), size_t(word.size())) != nullptr;
}

bool anyContains(const QByteArrayList &fields, const QByteArray &word)
{
    for (const QByteArray &f : fields)
        if (contains(f, word))
            return true;
    return false;
}

// Below this much text one thread is quicker than handing out work.
constexpr qsizetype kParallelChars = 4 * 1024 * 1024;

} // namespace

// The loop runs to i == size so that the end of the text closes the last word: "  Budget Q3 "
// gives ["budget", "q3"], and a query of only spaces gives an empty list.
QStringList searchWords(const QString &query)
{
    const QString lower = query.toLower();
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool space = i == lower.size() || lower[i].isSpace();
        if (space) {
            if (start >= 0)
                words.append(lower.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return words;
}

int score(const MeetingNote &note, const QStringList &words)
{
    QByteArrayList forms;
    for (const QString &w : words)
        forms.append(w.toUtf8());
    return score(note, forms);
}

// Each word adds at most once per field: title 10, tags 8, category 6, summary 5, points 4,
// participants 3, transcript 1. For example, "budget" in the title and summary (15) plus "q3" only
// in the transcript (1) scores 16. A word repeated in the query counts again.
int score(const MeetingNote &note, const QByteArrayList &words)
{
    const MeetingNote::SearchText &t = note.searchText();
    int total = 0;
    for (const QByteArray &w : words) {
        if (contains(t.title, w))
            total += 10;
        if (anyContains(t.tags, w))
            total += 8;
        if (contains(t.category, w))
            total += 6;
        if (contains(t.summary, w))
            total += 5;
        if (anyContains(t.points, w))
            total += 4;
        if (anyContains(t.participants, w))
            total += 3;
        if (note.transcriptContains(w))
            total += 1;
    }
    return total;
}

// The pool is made once and kept for the life of the program, leaving one core free but always
// having at least one thread. There are min(notes, 4 × threads) tasks, and task t takes notes t,
// t+tasks, and so on; with 3 threads, 100 notes give 12 strided tasks. The call returns without
// waiting for them.
void prepareSearchText(const QList<MeetingNote> &notes)
{
    // Background work: low-priority threads, so the interface keeps its share of the processor.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setThreadPriority(QThread::LowPriority);
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    // Each task keeps its own (shared) copy of the list alive while it works.
    const qsizetype tasks = std::min<qsizetype>(notes.size(), pool->maxThreadCount() * 4);
    for (qsizetype t = 0; t < tasks; ++t) {
        pool->start([notes, t, tasks] {
            threadPriority::makeBackground();
            for (qsizetype i = t; i < notes.size(); i += tasks)
                notes[i].searchText();
        });
    }
}

QList<MeetingNote> filterAndRank(const QList<MeetingNote> &notes, const QString &query, bool starredOnly,
                                 const std::optional<QString> &tag)
{
    QList<MeetingNote> kept;
    kept.reserve(notes.size());
    for (const MeetingNote &n : notes) {
        if (starredOnly && !n.starred())
            continue;
        if (tag && !n.tags().contains(*tag))
            continue;
        kept.append(n);
    }
    // A query with no words returns the filtered notes in their input order, unscored.
    const QStringList lowered = searchWords(query);
    if (lowered.isEmpty())
        return kept;
    QByteArrayList words;
    for (const QString &w : lowered)
        words.append(w.toUtf8());

    std::vector<int> scores(size_t(kept.size()), 0);
    qsizetype chars = 0;
    for (const MeetingNote &n : kept)
        chars += n.transcriptUtf8().size();
    // Measured as the total UTF-8 size of the kept notes' transcripts.
    if (chars < kParallelChars) {
        for (qsizetype i = 0; i < kept.size(); ++i)
            scores[size_t(i)] = score(kept[i], words);
    } else {
        // A large library is scanned in slices on the worker threads; each slice writes its own scores.
        const qsizetype slices = 64;
        // Slice s scores indices s, s+64, and so on, so each score is written by exactly one slice
        // without locking; blockingMap returns only when every slice is done.
        std::vector<qsizetype> starts(slices);
        std::iota(starts.begin(), starts.end(), 0);
        QtConcurrent::blockingMap(starts, [&](qsizetype s) {
            for (qsizetype i = s; i < kept.size(); i += slices)
                scores[size_t(i)] = score(kept[i], words);
        });
    }

    // Notes scoring zero are dropped here.
    std::vector<qsizetype> order;
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (scores[size_t(i)] > 0)
            order.push_back(i);
    // Higher score first, then the later creation date; the stable sort keeps input order among
    // equal dates.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (scores[size_t(a)] != scores[size_t(b)])
            return scores[size_t(a)] > scores[size_t(b)];
        const DateTime &da = kept[a].createdDate() ? *kept[a].createdDate() : year2000();
        const DateTime &db = kept[b].createdDate() ? *kept[b].createdDate() : year2000();
        return DateTime::compare(da, db) > 0;
    });
    QList<MeetingNote> ranked;
    ranked.reserve(qsizetype(order.size()));
    for (qsizetype i : order)
        ranked.append(kept[i]);
    return ranked;
}

QMap<QString, int> tagCounts(const QList<MeetingNote> &notes)
{
    // Counted in a hash (a library has few distinct tags and many notes), then ordered once.
    QHash<QString, int> counted;
    for (const MeetingNote &n : notes)
        for (const QString &t : n.tags())
            ++counted[t];
    QMap<QString, int> counts;
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        counts.insert(it.key(), it.value());
    return counts;
}

// The stable sort keeps the alphabetical order among equal counts: {a:2, b:5, c:2} gives b, a, c.
QStringList tagsByUse(const QMap<QString, int> &counts)
{
    QStringList tags = counts.keys(); // already in code-unit order
    std::stable_sort(tags.begin(), tags.end(),
                     [&](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
    return tags;
}

// Uses the creation date, else the recording time, and skips notes with neither. Each tag gains 1
// − age/90 per note, with age in whole days: 45 days adds 0.5 and today adds 1.0. Notes 90 days
// old or more add nothing. At most 30 tags are kept, and ties stay alphabetical.
QStringList recentTagVocabulary(const QList<MeetingNote> &notes, const DateTime &now)
{
    constexpr qint64 kUsPerDay = qint64(86400) * 1000000;
    const qint64 nowUs = now.toEpochUs();
    QMap<QString, double> weights;
    for (const MeetingNote &n : notes) {
        const std::optional<DateTime> &when = n.createdDate() ? n.createdDate() : n.recordedAt();
        if (!when)
            continue;
        const qint64 age = (nowUs - when->toEpochUs()) / kUsPerDay; // whole days, toward zero
        if (age >= 90)
            continue;
        for (const QString &t : n.tags())
            weights[t] += 1.0 - double(age) / 90.0;
    }
    QStringList tags = weights.keys();
    std::stable_sort(tags.begin(), tags.end(),
                     [&](const QString &a, const QString &b) { return weights.value(a) > weights.value(b); });
    if (tags.size() > 30)
        tags.resize(30);
    return tags;
}

} // namespace norvel::noteSearch
