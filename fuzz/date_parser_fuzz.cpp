// The date parser on any text: a date it accepts is written in the four-digit form, and that form reads
// back as the same date and is written again unchanged.
#include "core/utils/date_time.h"
#include "fuzz_support.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

using namespace norvel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression written(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?Z?$"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const auto d = DateTime::parse(text);
    if (!d)
        return 0;
    const QString iso = d->toIsoString();
    if (!written.match(iso).hasMatch())
        fuzz::fault("the written form is not the note record's", bytes + " -> " + iso.toUtf8());
    const auto again = DateTime::parse(iso);
    if (!again)
        fuzz::fault("the written form does not read", bytes + " -> " + iso.toUtf8());
    if (*again != *d || again->isUtc() != d->isUtc())
        fuzz::fault("the written form reads as another date", bytes + " -> " + iso.toUtf8());
    if (again->toIsoString() != iso)
        fuzz::fault("the date is written differently the second time", bytes + " -> " + iso.toUtf8());
    if (d->year() < 0 || d->year() > 9999)
        fuzz::fault("an accepted date lies outside the years 0000-9999", bytes);
    return 0;
}
