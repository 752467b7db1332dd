/*
 * Holds the fixed recording-language table as a function-local static built on first use, and
 * finds entries by id, code or display name. A single linear search, given a pointer to member,
 * serves all three lookups. Returned pointers point into that static list, which lives until the
 * program ends, so callers may keep them.
 */
#include "core/utils/recording_language.h"

namespace norvel {

const QList<RecordingLanguage> &recordingLanguages()
{
    // Auto-detect stays first. Ids are locale-style ("en_US"), codes are two letters ("en") and
    // display names are English.
    static const QList<RecordingLanguage> list{
        {QStringLiteral("auto"), QString(), QStringLiteral("Auto-detect")},
        {QStringLiteral("en_US"), QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ja_JP"), QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("fr_FR"), QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("zh_CN"), QStringLiteral("zh"), QStringLiteral("Chinese")},
        {QStringLiteral("ko_KR"), QStringLiteral("ko"), QStringLiteral("Korean")},
        {QStringLiteral("es_ES"), QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("de_DE"), QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("pt_BR"), QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("ar_SA"), QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("hi_IN"), QStringLiteral("hi"), QStringLiteral("Hindi")},
        {QStringLiteral("id_ID"), QStringLiteral("id"), QStringLiteral("Indonesian")},
        {QStringLiteral("it_IT"), QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("nl_NL"), QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("pl_PL"), QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("ru_RU"), QStringLiteral("ru"), QStringLiteral("Russian")},
        {QStringLiteral("sv_SE"), QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("th_TH"), QStringLiteral("th"), QStringLiteral("Thai")},
        {QStringLiteral("tr_TR"), QStringLiteral("tr"), QStringLiteral("Turkish")},
        {QStringLiteral("uk_UA"), QStringLiteral("uk"), QStringLiteral("Ukrainian")},
        {QStringLiteral("vi_VN"), QStringLiteral("vi"), QStringLiteral("Vietnamese")},
    };
    return list;
}

namespace {

// Field is a pointer to one of RecordingLanguage's QString members; l.*field reads that member
// from each entry in list order.
template<class Field>
const RecordingLanguage *findBy(Field field, const QString &value)
{
    for (const auto &l : recordingLanguages()) {
        // Exact, case-sensitive comparison: "english" does not find "English" and "en-US" does not
        // find "en_US".
        if (l.*field == value)
            return &l;
    }
    // No entry matched; callers must check before dereferencing.
    return nullptr;
}

} // namespace

const RecordingLanguage *recordingLanguageById(const QString &id)
{
    // For example "ja_JP" returns the Japanese entry, whose code is "ja".
    return findBy(&RecordingLanguage::id, id);
}

const RecordingLanguage *recordingLanguageByCode(const QString &code)
{
    // For example "de" returns the German entry, whose id is "de_DE".
    return findBy(&RecordingLanguage::code, code);
}

const RecordingLanguage *recordingLanguageByDisplayName(const QString &displayName)
{
    // Only the English names in the table match; "Deutsch" finds nothing.
    return findBy(&RecordingLanguage::displayName, displayName);
}

} // namespace norvel
