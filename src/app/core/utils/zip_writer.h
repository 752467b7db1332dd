#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace norvel {

// zlib could not deflate an entry.
class ZipCompressionException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A ZIP archive built in memory: deflated entries, regular files with Unix mode 644, in the order added.
class ZipWriter
{
public:
    // Entries carry this local time (DOS resolution: two seconds).
    explicit ZipWriter(int year = 1980, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0);

    void add(const QString &name, const QByteArray &data);
    QByteArray finish() const;

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        quint32 size = 0;
        QByteArray compressed;
    };
    void putCommonFields(QByteArray &out, const Entry &e) const;

    QList<Entry> m_entries;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
};

} // namespace norvel
