#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>

namespace norvel {

// JSON text read and written with Qt's document classes so that every string survives the trip. Qt's
// reader drops U+FEFF at the start of any string (it takes it for a byte order mark), and its writer
// puts that character out raw; in its escaped form the reader keeps it.
class JsonText
{
public:
    // A byte order mark before the document is skipped; the character inside strings is kept.
    static QJsonDocument parse(const QByteArray &utf8, QJsonParseError *error = nullptr);
    static QByteArray compact(const QJsonDocument &doc);
};

} // namespace norvel
