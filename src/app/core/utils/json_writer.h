#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace norvel {

// Compact JSON written in the order the caller gives (QJsonObject would sort the keys).
// Strings are UTF-8 with the escapes of the JSON standard; non-ASCII text is written as it is.
class JsonWriter
{
public:
    explicit JsonWriter(QByteArray *out) : m_out(out) { }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QStringView name); // the next value belongs to it
    void key(const char *latin1Name);

    void string(QStringView s);
    void stringUtf8(QByteArrayView utf8); // text already in valid UTF-8
    void boolean(bool b);
    void null();
    void integer(qint64 v);
    void real(double v); // a real keeps a fraction part ("65.0"); not finite is written as null

    QByteArray *buffer() const { return m_out; }

    static void appendEscaped(QByteArray &out, QStringView s);
    static void appendEscapedUtf8(QByteArray &out, QByteArrayView utf8);
    static void appendReal(QByteArray &out, double v);

private:
    void beforeValue();

    QByteArray *m_out;
    QVector<bool> m_first; // per open container: no element written yet
    bool m_afterKey = false;
};

} // namespace norvel
