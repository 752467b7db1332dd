#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace norvel {

// Text that is not JSON; the message names the offset of the first fault.
class JsonFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A parsed JSON value whose objects keep their keys in document order (QJsonObject sorts them, and
// the note file writes maps back in the order it read them). Parsing is a single pass over UTF-8.
class JsonValue
{
public:
    enum class Type { Undefined, Null, Bool, Number, String, Array, Object };
    using Member = std::pair<QString, JsonValue>;

    JsonValue() = default; // undefined: what a missing key reads as
    static JsonValue null();
    explicit JsonValue(bool b);
    explicit JsonValue(double d);
    explicit JsonValue(QString s);
    // A string held as the UTF-8 it was read from; the bytes must be valid UTF-8.
    static JsonValue utf8String(QByteArray utf8);
    static JsonValue array(std::vector<JsonValue> items);
    static JsonValue object(std::vector<Member> members);

    // Throws JsonFormatException with the offset of the first fault.
    static JsonValue parse(QByteArrayView utf8);
    static JsonValue fromQJson(const QJsonValue &v);

    Type type() const { return m_type; }
    bool isUndefined() const { return m_type == Type::Undefined; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isDouble() const { return m_type == Type::Number; }
    bool isString() const { return m_type == Type::String; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }

    bool toBool() const { return m_bool; }
    double toDouble() const { return m_number; }
    QString toString() const { return m_isUtf8 ? textOfUtf8(m_utf8) : m_string; }
    // A long string is kept as its UTF-8 (valid, escapes resolved) when it has that form: a large
    // text is then read without a UTF-16 copy. Short strings, and any holding a lone surrogate, are
    // held as QString.
    bool holdsUtf8() const { return m_isUtf8; }
    const QByteArray &utf8() const { return m_utf8; } // empty unless holdsUtf8
    const std::vector<JsonValue> &items() const; // empty unless an array
    const std::vector<Member> &members() const; // empty unless an object
    // The value of the last member with this key; undefined when there is none or this is no object.
    const JsonValue &value(QStringView key) const;

    // UTF-8 to text like QString::fromUtf8, except that a byte order mark at the start stays text.
    static QString textOfUtf8(QByteArrayView utf8);
    // Whether these bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
    static bool isValidUtf8(QByteArrayView bytes);

private:
    Type m_type = Type::Undefined;
    bool m_bool = false;
    double m_number = 0;
    bool m_isUtf8 = false;
    QString m_string;
    QByteArray m_utf8;
    std::shared_ptr<const std::vector<JsonValue>> m_items;
    std::shared_ptr<const std::vector<Member>> m_members;
};

// The first byte at or after p that ends a plain run of JSON string text: '"', '\\' or a control character.
const char *endOfPlainRun(const char *p, const char *end);

} // namespace norvel
