#pragma once

#include "services/export_format.h"

#include <QList>

namespace norvel {

// A note as a minimal WordprocessingML package: six XML parts, every paragraph formatted in place.
class DocxExport : public ExportFormat
{
public:
    QString name() const override { return QStringLiteral("DOCX"); }
    QString extension() const override { return QStringLiteral("docx"); }
    QString mimeType() const override
    {
        return QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    }
    bool isDocument() const override { return true; }
    QByteArray write(const MeetingNote &note, const DateTime &exportTime) override
    {
        return generate(note, exportTime);
    }

    // The whole package; exportTime (local) goes into the header and the ZIP entries.
    static QByteArray generate(const MeetingNote &note, const DateTime &exportTime);

    struct Part
    {
        QString name;
        QByteArray xml;
    };

    static QString buildBody(const MeetingNote &note);
    // The six parts in package order, as buildPackage stores them.
    static QList<Part> buildParts(const QString &body, const DateTime &exportTime);
    static QByteArray buildPackage(const QString &body, const DateTime &exportTime);

    // Escapes the five XML specials and drops characters XML 1.0 does not allow (a lone surrogate
    // becomes U+FFFD), so a stray control character in a transcript cannot make the document unreadable.
    static QString xmlEscape(const QString &text);
};

} // namespace norvel
