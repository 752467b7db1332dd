/*
 * Streams compact JSON into a caller-owned byte buffer as the caller calls begin, key, value and
 * end, in that order. The commas come from a stack holding one flag per open container, plus a
 * flag that a key sets so that its value gets no comma. Every method that writes a value or a key
 * calls beforeValue first. Strings come out as UTF-8 with only the JSON escapes: appendEscaped
 * takes UTF-16 and appendEscapedUtf8 takes bytes. appendReal gives doubles the shortest text that
 * reads back the same. The static append functions work without a writer, and each end call must
 * match an open begin.
 */
#include "core/utils/json_writer.h"

#include "core/utils/json_value.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace norvel {

namespace {

// The escape of an ASCII character that cannot stand as it is in a JSON string.
char *putEscape(char *p, unsigned c)
{
    static const char hex[] = "0123456789abcdef";
    *p++ = '\\';
    switch (c) {
    case '"':
        *p++ = '"';
        break;
    case '\\':
        *p++ = '\\';
        break;
    case '\b':
        *p++ = 'b';
        break;
    case '\f':
        *p++ = 'f';
        break;
    case '\n':
        *p++ = 'n';
        break;
    case '\r':
        *p++ = 'r';
        break;
    case '\t':
        *p++ = 't';
        break;
    default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = hex[c >> 4];
        *p++ = hex[c & 0xf];
    }
    // Returns the position after the escape, so the caller goes on writing there.
    return p;
}

} // namespace

// Writes no comma right after a key, because the key already took the separator. Writes none for a
// container's first element, whose flag is cleared instead, and none at the top level, where no
// container is open.
void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.isEmpty()) {
        if (m_first.last())
            m_first.last() = false;
        else
            m_out->append(',');
    }
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out->append('{');
    // Pushed after the '{' so the first key writes no comma; endObject pops it again.
    m_first.append(true);
}

// No beforeValue here: a closing bracket takes no comma, and the container's own comma was written
// by its begin call.
void JsonWriter::endObject()
{
    m_out->append('}');
    m_first.removeLast();
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out->append('[');
    m_first.append(true);
}

void JsonWriter::endArray()
{
    m_out->append(']');
    m_first.removeLast();
}

// A key goes through beforeValue like a value, so any comma comes before the key; m_afterKey then
// keeps the value from writing a second one.
void JsonWriter::key(QStringView name)
{
    beforeValue();
    appendEscaped(*m_out, name);
    m_out->append(':');
    m_afterKey = true;
}

// The name is copied without escaping, so it must hold no '"', '\\' or control character.
void JsonWriter::key(const char *latin1Name)
{
    beforeValue();
    m_out->append('"');
    m_out->append(latin1Name);
    m_out->append("\":");
    m_afterKey = true;
}

void JsonWriter::string(QStringView s)
{
    beforeValue();
    appendEscaped(*m_out, s);
}

void JsonWriter::stringUtf8(QByteArrayView utf8)
{
    beforeValue();
    appendEscapedUtf8(*m_out, utf8);
}

void JsonWriter::boolean(bool b)
{
    beforeValue();
    m_out->append(b ? "true" : "false");
}

void JsonWriter::null()
{
    beforeValue();
    m_out->append("null");
}

void JsonWriter::integer(qint64 v)
{
    beforeValue();
    // 24 bytes hold the longest qint64 text (20 characters with the sign), so to_chars cannot run
    // out of room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out->append(buf, r.ptr - buf);
}

void JsonWriter::real(double v)
{
    beforeValue();
    appendReal(*m_out, v);
}

void JsonWriter::appendReal(QByteArray &out, double v)
{
    // NaN and the infinities have no JSON form and are written as null.
    if (!std::isfinite(v)) {
        out.append("null");
        return;
    }
    if (v == 0) {
        // Zero is handled apart, and negative zero keeps its sign.
        out.append(std::signbit(v) ? "-0.0" : "0.0");
        return;
    }
    // Shortest digits that read back as the same double, laid out like ECMAScript's number text,
    // with ".0" on integral values so the number stays a real.
    char sci[40];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // as d.ddde±XX. The loop below drops the point, leaving k digits in digitsBuf.
    auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char *p = sci;
    const char *end = r.ptr;
    QByteArray text;
    if (*p == '-') {
        text.append('-');
        ++p;
    }
    char digitsBuf[24];
    int k = 0;
    while (p < end && *p != 'e') {
        if (*p != '.')
            digitsBuf[k++] = *p;
        ++p;
    }
    int exp10 = 0;
    if (p < end && *p == 'e')
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp10);
    // n counts the digits before the decimal point: 6.5e+01 gives k=2, exp10=1, n=2.
    const int n = exp10 + 1;
    // An integral value with at most 21 integer digits is padded with zeros and given ".0": 65
    // (k=2, n=2) becomes "65.0".
    if (k <= n && n <= 21) {
        text.append(digitsBuf, k);
        text.append(QByteArray(n - k, '0'));
        text.append(".0");
    } else if (0 < n && n <= 21) {
        text.append(digitsBuf, n);
        text.append('.');
        text.append(digitsBuf + n, k - n);
    } else if (-6 < n && n <= 0) {
        text.append("0.");
        text.append(QByteArray(-n, '0'));
        text.append(digitsBuf, k);
    } else {
        // Everything else takes exponent form, with the sign always written: 1e22 (n=23) gives
        // "1e+22", and 1.5e-7 (n=-6) gives "1.5e-7".
        text.append(digitsBuf[0]);
        if (k > 1) {
            text.append('.');
            text.append(digitsBuf + 1, k - 1);
        }
        text.append('e');
        text.append(n - 1 >= 0 ? '+' : '-');
        text.append(QByteArray::number(std::abs(n - 1)));
    }
    out.append(text);
}

// Encodes UTF-16 to UTF-8 in one pass. ASCII is copied or escaped, other units become 2 or 3
// bytes, and a surrogate pair becomes 4 bytes.
void JsonWriter::appendEscaped(QByteArray &out, QStringView s)
{
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // Worst case is 6 bytes per UTF-16 unit (\uXXXX); grow once, shrink at the end.
    out.resize(start + 2 + s.size() * 6);
    // The pointer is taken after the resize, because growing the buffer may move its data.
    char *p = out.data() + start;
    *p++ = '"';
    const char16_t *u = reinterpret_cast<const char16_t *>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *p++ = char(c);
                continue;
            }
            p = putEscape(p, c);
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (c >= 0xd800 && c <= 0xdfff) {
            const bool high = c < 0xdc00;
            // A high surrogate pairs only with a low one right after it; a low one first, or a
            // high one at the end, counts as lone.
            if (high && i + 1 < n && u[i + 1] >= 0xdc00 && u[i + 1] <= 0xdfff) {
                // U+1F600 arrives as D83D DE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                const char32_t cp = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (u[i + 1] - 0xdc00);
                ++i;
                *p++ = char(0xf0 | (cp >> 18));
                *p++ = char(0x80 | ((cp >> 12) & 0x3f));
                *p++ = char(0x80 | ((cp >> 6) & 0x3f));
                *p++ = char(0x80 | (cp & 0x3f));
            } else {
                // A lone surrogate has no UTF-8 form; the escape keeps it.
                *p++ = '\\';
                *p++ = 'u';
                *p++ = hex[(c >> 12) & 0xf];
                *p++ = hex[(c >> 8) & 0xf];
                *p++ = hex[(c >> 4) & 0xf];
                *p++ = hex[c & 0xf];
            }
        } else {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        }
    }
    *p++ = '"';
    // Drops the unused tail of the worst-case size.
    out.resize(p - out.data());
}

// Runs of plain bytes are copied whole, and only the byte that ends a run is escaped. Bytes of
// 0x80 and above count as plain, so valid UTF-8 passes through unchanged.
void JsonWriter::appendEscapedUtf8(QByteArray &out, QByteArrayView utf8)
{
    const qsizetype start = out.size();
    out.resize(start + 2 + utf8.size() * 6);
    char *p = out.data() + start;
    *p++ = '"';
    const char *s = utf8.data();
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain bytes are copied in runs; the same escapes as the UTF-16 form, other bytes as they are.
        const qsizetype j = endOfPlainRun(s + i, s + n) - s;
        std::memcpy(p, s + i, size_t(j - i));
        p += j - i;
        // The run reached the end, so no byte is left to escape.
        if (j == n)
            break;
        const unsigned char c = static_cast<unsigned char>(s[j]);
        p = putEscape(p, c);
        // Resumes after the escaped byte, where endOfPlainRun stopped.
        i = j + 1;
    }
    *p++ = '"';
    out.resize(p - out.data());
}

} // namespace norvel
