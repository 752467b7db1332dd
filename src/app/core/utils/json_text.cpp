#include "core/utils/json_text.h"

namespace norvel {

namespace {
constexpr QByteArrayView kRawFeff("\xEF\xBB\xBF");
constexpr QByteArrayView kEscapedFeff("\\ufeff");

// In valid JSON the three bytes stand only inside strings, where the escape means the same.
QByteArray escapeFeff(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(kRawFeff); at >= 0; at = text.indexOf(kRawFeff, from)) {
        out.append(text.sliced(from, at - from)).append(kEscapedFeff);
        from = at + kRawFeff.size();
    }
    return out.append(text.sliced(from));
}
} // namespace

QJsonDocument JsonText::parse(const QByteArray &utf8, QJsonParseError *error)
{
    QByteArrayView text(utf8);
    if (text.startsWith(kRawFeff))
        text = text.sliced(kRawFeff.size());
    if (!text.contains(kRawFeff))
        return QJsonDocument::fromJson(utf8, error); // Qt skips the leading mark itself
    return QJsonDocument::fromJson(escapeFeff(text), error);
}

QByteArray JsonText::compact(const QJsonDocument &doc)
{
    QByteArray text = doc.toJson(QJsonDocument::Compact);
    return text.contains(kRawFeff) ? escapeFeff(text) : text;
}

} // namespace norvel
