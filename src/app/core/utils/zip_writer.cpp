/*
 * Builds a ZIP archive in memory. add() compresses each entry at once with raw deflate and records
 * its CRC-32 and sizes. finish() lays out each local header with its data, then the central
 * directory pointing back at the recorded offsets, then the end record. All entries carry the one
 * timestamp given to the constructor, and their names are stored as UTF-8 with the flag saying so.
 */
#include "core/utils/zip_writer.h"

#include <QtEndian>

#include <stdexcept>
#include <zlib.h>

namespace norvel {

namespace {
void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream zs{};
    // Negative window bits: raw deflate without the zlib wrapper, as ZIP stores it.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZipCompressionException("deflate could not start");
    QByteArray out;
    // deflateBound gives the largest possible output for this input, so one deflate call with
    // Z_FINISH must end the stream; anything other than Z_STREAM_END is thrown.
    out.resize(qsizetype(deflateBound(&zs, uLong(data.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const uLong written = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw ZipCompressionException("deflate failed");
    out.resize(qsizetype(written));
    return out;
}

constexpr quint16 kVersionNeeded = 20;
constexpr quint16 kVersionMadeByUnix = (3 << 8) | 20;
constexpr quint16 kFlagUtf8Names = 1 << 11;
constexpr quint16 kDeflate = 8;
constexpr quint32 kUnixRegular644 = 0100644u << 16;
} // namespace

ZipWriter::ZipWriter(int year, int month, int day, int hour, int minute, int second)
{
    // Seconds are stored halved: 14:30:59 gives (14 << 11) | (30 << 5) | 29.
    m_dosTime = quint16((hour << 11) | (minute << 5) | (second / 2));
    // Years count from 1980, and earlier years are clamped to it, so year 1990 stores 10 above the
    // month and day fields.
    m_dosDate = quint16(((qMax(year, 1980) - 1980) << 9) | (month << 5) | day);
}

void ZipWriter::add(const QString &name, const QByteArray &data)
{
    Entry e;
    e.name = name.toUtf8();
    e.crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    e.size = quint32(data.size());
    e.compressed = rawDeflate(data);
    m_entries << e;
}

// The fields the local header and the central directory share, from "version needed" to the name length.
void ZipWriter::putCommonFields(QByteArray &out, const Entry &e) const
{
    put16(out, kVersionNeeded);
    put16(out, kFlagUtf8Names);
    put16(out, kDeflate);
    put16(out, m_dosTime);
    put16(out, m_dosDate);
    put32(out, e.crc);
    put32(out, quint32(e.compressed.size()));
    put32(out, e.size);
    put16(out, quint16(e.name.size()));
}

QByteArray ZipWriter::finish() const
{
    QByteArray out;
    QList<quint32> offsets;
    for (const Entry &e : m_entries) {
        // Each local header's offset is kept for the same entry's central directory record.
        offsets << quint32(out.size());
        put32(out, 0x04034b50);
        putCommonFields(out, e);
        put16(out, 0); // extra
        out += e.name;
        out += e.compressed;
    }
    const quint32 dirStart = quint32(out.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        put32(out, 0x02014b50);
        put16(out, kVersionMadeByUnix);
        putCommonFields(out, e);
        put16(out, 0); // extra
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        // External attributes: a Unix regular file with mode 644 in the high 16 bits, matching the
        // made-by value that names Unix.
        put32(out, kUnixRegular644);
        put32(out, offsets[i]);
        out += e.name;
    }
    const quint32 dirSize = quint32(out.size()) - dirStart;
    // End record: disk numbers zero, the entry count twice (this disk and in total), the
    // directory's size and start, and an empty comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, dirSize);
    put32(out, dirStart);
    put16(out, 0);
    return out;
}

} // namespace norvel
