// The AI answer on any text: decoded (with the repair of cut-off answers) and read into a result. Only the
// service's own error may come out; a result keeps at most seven non-empty tags, and a number written
// out as text reads back as the same number.
#include "fuzz_support.h"
#include "services/ai_exceptions.h"
#include "services/ai_response_parser.h"

#include <QJsonArray>

#include <cstddef>
#include <cstdint>

using namespace norvel;

namespace {

// Every number anywhere in the value, written as the parser writes it, reads back as itself.
void checkNumbers(const QJsonValue &v)
{
    if (v.isDouble()) {
        bool ok = false;
        const QString text = AiResponseParser::valueText(v);
        if (text.toDouble(&ok) != v.toDouble() || !ok)
            fuzz::fault("a number written as text reads as another", text.toUtf8());
    } else if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            checkNumbers(e);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            checkNumbers(it.value());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonObject object;
    try {
        object = AiResponseParser::safeJsonDecode(answer);
    } catch (const AiException &) {
        return 0;
    }
    checkNumbers(object);
    try {
        const AiResult r = AiResponseParser::parseAiResult(object, QStringLiteral("fallback"), QStringLiteral("byo"));
        if (r.tags.size() > 7)
            fuzz::fault("more than seven tags");
        for (const QString &t : r.tags)
            if (t.isEmpty())
                fuzz::fault("an empty tag");
    } catch (const AiException &) { }
    return 0;
}
