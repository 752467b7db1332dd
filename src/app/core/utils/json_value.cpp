#include "core/utils/json_value.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace norvel {

const char *endOfPlainRun(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20)
            return p;
        ++p;
    }
    return end;
}

namespace {

const std::vector<JsonValue> &noItems()
{
    static const std::vector<JsonValue> v;
    return v;
}
const std::vector<JsonValue::Member> &noMembers()
{
    static const std::vector<JsonValue::Member> v;
    return v;
}

// The closing quote of a string whose text starts at p, skipping escapes; end when there is none.
// Control characters are passed over: the caller reports them in order.
const char *closingQuote(const char *p, const char *end)
{
    p = endOfPlainRun(p, end);
    while (p < end && *p != '"') {
        p += *p == '\\' ? 2 : 1;
        p = endOfPlainRun(std::min(p, end), end);
    }
    return p;
}

// The character a one-letter escape stands for; 0 for any other letter, u included.
char unescaped(char letter)
{
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        return letter;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

class Parser
{
public:
    Parser(const char *begin, const char *end) : m_begin(begin), m_p(begin), m_end(end) { }

    JsonValue document()
    {
        skipSpace();
        JsonValue v = value(0);
        skipSpace();
        if (m_p != m_end)
            fail("unexpected text after the value");
        return v;
    }

private:
    static constexpr int kMaxDepth = 512;

    [[noreturn]] void fail(const char *what) const
    {
        throw JsonFormatException("invalid JSON at offset " + std::to_string(m_p - m_begin) + ": " + what);
    }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool literal(const char *word)
    {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) >= n && std::memcmp(m_p, word, n) == 0) {
            m_p += n;
            return true;
        }
        return false;
    }

    JsonValue value(int depth)
    {
        if (m_p >= m_end)
            fail("unexpected end");
        switch (*m_p) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return stringValue();
        case 't':
            if (literal("true"))
                return JsonValue(true);
            break;
        case 'f':
            if (literal("false"))
                return JsonValue(false);
            break;
        case 'n':
            if (literal("null"))
                return JsonValue::null();
            break;
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return JsonValue(number());
        }
        fail("unexpected character");
    }

    double number()
    {
        const char *start = m_p;
        if (*m_p == '-')
            ++m_p;
        if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
            fail("bad number");
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                fail("bad number");
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                fail("bad number");
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        double d = 0;
        auto r = std::from_chars(start, m_p, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small reads as the nearest double, a signed zero; too large as an infinity that the
            // readers of each field refuse or drop.
            const bool negative = start[0] == '-';
            if (belowOne(start, m_p))
                return negative ? -0.0 : 0.0;
            return negative ? -HUGE_VAL : HUGE_VAL;
        }
        if (r.ec != std::errc())
            fail("bad number");
        return d;
    }

    // Whether a well-formed nonzero JSON number text has magnitude below 1: the power of ten of its
    // first significant digit, plus the exponent, is negative.
    static bool belowOne(const char *p, const char *end)
    {
        if (*p == '-')
            ++p;
        qint64 lead = 0;
        if (*p != '0') {
            while (p < end && *p >= '0' && *p <= '9') {
                ++lead;
                ++p;
            }
            --lead;
        } else {
            ++p;
            lead = -1;
            if (p < end && *p == '.') {
                ++p;
                while (p < end && *p == '0') {
                    --lead;
                    ++p;
                }
            }
        }
        while (p < end && *p != 'e' && *p != 'E')
            ++p;
        qint64 exp = 0;
        if (p < end) {
            ++p;
            const bool negative = *p == '-';
            if (*p == '+' || *p == '-')
                ++p;
            // Saturate: beyond a billion the sign alone decides.
            while (p < end && exp < 1000000000)
                exp = exp * 10 + (*p++ - '0');
            if (negative)
                exp = -exp;
        }
        return lead + exp < 0;
    }

    int hex4()
    {
        const int v = hexAt(m_p, m_end);
        if (v < 0)
            fail("bad \\u escape");
        m_p += 4;
        return v;
    }

    QString string()
    {
        ++m_p; // opening quote
        // Plain runs are converted in one call; escapes are rare in notes.
        const char *run = m_p;
        m_p = endOfPlainRun(m_p, m_end);
        if (m_p < m_end && *m_p == '"') {
            QString s = textOf(run, m_p - run);
            ++m_p;
            return s;
        }
        // Escapes: find the closing quote first so the text is allocated once, at its final size or
        // just above, rather than grown (a grown long text keeps up to twice the memory it needs).
        const char *close = closingQuote(m_p, m_end);
        QString out;
        out.reserve(close - run); // UTF-16 never needs more units than UTF-8 has bytes
        out.append(textOf(run, m_p - run));
        const auto done = [&out] {
            if (out.capacity() - out.size() > out.size() / 8 + 64)
                out.squeeze(); // mostly non-ASCII text: UTF-8 took more bytes than UTF-16 takes units
            return std::move(out);
        };
        while (true) {
            if (m_p >= m_end)
                fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return done();
            }
            if (c < 0x20)
                fail("control character in string");
            if (c == '\\') {
                ++m_p;
                if (m_p >= m_end)
                    fail("unterminated string");
                const char e = *m_p++;
                if (e == 'u')
                    out.append(QChar(char16_t(hex4()))); // surrogates stay as written
                else if (const char c = unescaped(e))
                    out.append(QLatin1Char(c));
                else
                    fail("bad escape");
                continue;
            }
            const char *start = m_p;
            m_p = endOfPlainRun(m_p, m_end);
            out.append(textOf(start, m_p - start));
        }
    }

    static QString textOf(const char *p, qsizetype n) { return JsonValue::textOfUtf8(QByteArrayView(p, n)); }

    JsonValue stringValue()
    {
        const char *open = m_p;
        if (std::optional<QByteArray> utf8 = longUtf8String())
            return JsonValue::utf8String(std::move(*utf8));
        m_p = open;
        return JsonValue(string());
    }

    // Four hex digits at p (before end) as a code unit, or -1.
    static int hexAt(const char *p, const char *end)
    {
        if (end - p < 4)
            return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return -1;
        }
        return v;
    }

    static char *putUtf8(char *o, char32_t cp)
    {
        if (cp < 0x80) {
            *o++ = char(cp);
        } else if (cp < 0x800) {
            *o++ = char(0xc0 | (cp >> 6));
            *o++ = char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            *o++ = char(0xe0 | (cp >> 12));
            *o++ = char(0x80 | ((cp >> 6) & 0x3f));
            *o++ = char(0x80 | (cp & 0x3f));
        } else {
            *o++ = char(0xf0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3f));
            *o++ = char(0x80 | ((cp >> 6) & 0x3f));
            *o++ = char(0x80 | (cp & 0x3f));
        }
        return o;
    }

    // A long string (m_p at its opening quote) as UTF-8 with its escapes resolved, m_p then past its
    // closing quote. Nothing, with m_p unchanged, for a short string, one holding a lone surrogate or
    // bytes that are no UTF-8, and a malformed one: those take the QString road, which reports faults.
    std::optional<QByteArray> longUtf8String()
    {
        constexpr qsizetype kLong = 256;
        const char *run = m_p + 1;
        const char *p = endOfPlainRun(run, m_end);
        if (p < m_end && *p == '"') {
            if (p - run < kLong || !JsonValue::isValidUtf8(QByteArrayView(run, p - run)))
                return std::nullopt;
            m_p = p + 1;
            return QByteArray(run, p - run);
        }
        const char *close = closingQuote(p, m_end); // a control character before it stops the copy below
        if (close >= m_end || close - run < kLong)
            return std::nullopt;
        QByteArray out(close - run, Qt::Uninitialized); // an escape is never shorter than what it stands for
        char *o = out.data();
        const char *q = run;
        while (q < close) {
            const char *e = endOfPlainRun(q, close);
            std::memcpy(o, q, size_t(e - q));
            o += e - q;
            q = e;
            if (q >= close)
                break;
            if (*q != '\\')
                return std::nullopt;
            ++q;
            const char letter = *q++;
            if (const char c = unescaped(letter)) {
                *o++ = c;
                continue;
            }
            if (letter != 'u')
                return std::nullopt;
            const int unit = hexAt(q, close);
            if (unit < 0 || (unit >= 0xdc00 && unit <= 0xdfff))
                return std::nullopt;
            q += 4;
            char32_t cp = char32_t(unit);
            if (unit >= 0xd800 && unit <= 0xdbff) {
                const int low = close - q >= 6 && q[0] == '\\' && q[1] == 'u' ? hexAt(q + 2, close) : -1;
                if (low < 0xdc00 || low > 0xdfff)
                    return std::nullopt;
                q += 6;
                cp = 0x10000 + ((cp - 0xd800) << 10) + char32_t(low - 0xdc00);
            }
            o = putUtf8(o, cp);
        }
        out.truncate(o - out.constData());
        if (!JsonValue::isValidUtf8(out))
            return std::nullopt;
        m_p = close + 1;
        return out;
    }

    JsonValue array(int depth)
    {
        if (depth > kMaxDepth)
            fail("nesting too deep");
        ++m_p;
        std::vector<JsonValue> items;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return JsonValue::array(std::move(items));
        }
        while (true) {
            skipSpace();
            items.push_back(value(depth));
            skipSpace();
            if (m_p >= m_end)
                fail("unterminated array");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                return JsonValue::array(std::move(items));
            }
            fail("expected , or ]");
        }
    }

    JsonValue object(int depth)
    {
        if (depth > kMaxDepth)
            fail("nesting too deep");
        ++m_p;
        std::vector<JsonValue::Member> members;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return JsonValue::object(std::move(members));
        }
        while (true) {
            skipSpace();
            if (m_p >= m_end || *m_p != '"')
                fail("expected a key");
            QString key = string();
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                fail("expected :");
            ++m_p;
            skipSpace();
            members.emplace_back(std::move(key), value(depth));
            skipSpace();
            if (m_p >= m_end)
                fail("unterminated object");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                return JsonValue::object(std::move(members));
            }
            fail("expected , or }");
        }
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
};

} // namespace

JsonValue JsonValue::null()
{
    JsonValue v;
    v.m_type = Type::Null;
    return v;
}

JsonValue::JsonValue(bool b) : m_type(Type::Bool), m_bool(b)
{ }
JsonValue::JsonValue(double d) : m_type(Type::Number), m_number(d)
{ }
JsonValue::JsonValue(QString s) : m_type(Type::String), m_string(std::move(s))
{ }

JsonValue JsonValue::utf8String(QByteArray utf8)
{
    JsonValue v;
    v.m_type = Type::String;
    v.m_isUtf8 = true;
    v.m_utf8 = std::move(utf8);
    return v;
}

QString JsonValue::textOfUtf8(QByteArrayView utf8)
{
    // QString::fromUtf8 drops a byte order mark at the start of what it is given; inside a string it is text.
    const char *p = utf8.data();
    qsizetype n = utf8.size();
    QString out;
    while (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        out.append(QChar(0xFEFF));
        p += 3;
        n -= 3;
    }
    if (out.isEmpty())
        return QString::fromUtf8(p, n);
    out.append(QString::fromUtf8(p, n));
    return out;
}

bool JsonValue::isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (end - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            if (!(w & 0x8080808080808080ull)) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        char32_t cp;
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        if (more == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff)))
            return false;
        if (more == 3 && (cp < 0x10000 || cp > 0x10ffff))
            return false;
        p += more + 1;
    }
    return true;
}

JsonValue JsonValue::array(std::vector<JsonValue> items)
{
    JsonValue v;
    v.m_type = Type::Array;
    v.m_items = std::make_shared<const std::vector<JsonValue>>(std::move(items));
    return v;
}

JsonValue JsonValue::object(std::vector<Member> members)
{
    JsonValue v;
    v.m_type = Type::Object;
    v.m_members = std::make_shared<const std::vector<Member>>(std::move(members));
    return v;
}

JsonValue JsonValue::parse(QByteArrayView utf8)
{
    const char *b = utf8.data();
    qsizetype n = utf8.size();
    // A byte-order mark is tolerated.
    if (n >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0) {
        b += 3;
        n -= 3;
    }
    return Parser(b, b + n).document();
}

JsonValue JsonValue::fromQJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return null();
    case QJsonValue::Bool:
        return JsonValue(v.toBool());
    case QJsonValue::Double:
        return JsonValue(v.toDouble());
    case QJsonValue::String:
        return JsonValue(v.toString());
    case QJsonValue::Array: {
        std::vector<JsonValue> items;
        for (const QJsonValue &e : v.toArray())
            items.push_back(fromQJson(e));
        return array(std::move(items));
    }
    case QJsonValue::Object: {
        std::vector<Member> members;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            members.emplace_back(it.key(), fromQJson(it.value()));
        return object(std::move(members));
    }
    default:
        return {};
    }
}

const std::vector<JsonValue> &JsonValue::items() const
{
    return m_items ? *m_items : noItems();
}

const std::vector<JsonValue::Member> &JsonValue::members() const
{
    return m_members ? *m_members : noMembers();
}

const JsonValue &JsonValue::value(QStringView key) const
{
    static const JsonValue undefined;
    if (!m_members)
        return undefined;
    const auto &m = *m_members;
    for (auto it = m.rbegin(); it != m.rend(); ++it)
        if (it->first == key)
            return it->second;
    return undefined;
}

} // namespace norvel
