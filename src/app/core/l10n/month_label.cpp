/*
 * Formats a "YYYY-MM" month key as a localised month-and-year label through ICU. It caches one
 * Gregorian, UTC formatter per language, and returns the key unchanged when it cannot be parsed or
 * formatted.
 */
#include "core/l10n/month_label.h"

#include <QHash>

#include <memory>
#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace norvel {

namespace {

QString fromIcu(const icu::UnicodeString &s)
{
    // Reinterprets ICU's UTF-16 buffer as QChar, which has the same 16-bit layout; the QString
    // constructor copies the characters.
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// One formatter per language; built on first use, kept for the run.
icu::SimpleDateFormat *formatterFor(const QString &language)
{
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(language);
    if (it != cache.end())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    // The calendar keyword in the locale name keeps years in the key's own calendar for languages
    // whose default calendar differs.
    const QByteArray name = language.toLatin1() + "@calendar=gregorian";
    const icu::Locale locale(name.constData());
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(locale, status));
    std::shared_ptr<icu::SimpleDateFormat> fmt;
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString("yMMMM"), status);
        if (U_SUCCESS(status)) {
            fmt = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_SUCCESS(status))
                fmt->adoptCalendar(new icu::GregorianCalendar(icu::TimeZone::createTimeZone("UTC"), locale, status));
            // A failed build is cached as null too, so that language is not retried and monthLabel
            // returns the key.
            if (U_FAILURE(status))
                fmt.reset();
        }
    }
    cache.insert(language, fmt);
    return fmt.get();
}

} // namespace

QString monthLabel(const QString &monthKey, const QString &language)
{
    const int year = monthKey.left(4).toInt();
    // Example: "2026-03" gives 2026 and 3, and the date is 1 March 2026 at midnight UTC. Malformed
    // parts parse as 0 and return the key.
    const int month = monthKey.mid(5, 2).toInt();
    icu::SimpleDateFormat *fmt = formatterFor(language);
    if (!fmt || year <= 0 || month < 1 || month > 12)
        return monthKey;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(icu::TimeZone::createTimeZone("UTC"), status);
    cal.clear();
    cal.set(year, month - 1, 1);
    const UDate date = cal.getTime(status);
    if (U_FAILURE(status))
        return monthKey;
    icu::UnicodeString out;
    fmt->format(date, out);
    return fromIcu(out);
}

} // namespace norvel
