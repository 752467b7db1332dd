#pragma once

#include "services/export_format.h"

namespace norvel {

// The whole note as Markdown, with the facts as front matter.
class MarkdownExport : public ExportFormat
{
public:
    QString name() const override { return QStringLiteral("Markdown"); }
    QString extension() const override { return QStringLiteral("md"); }
    QString mimeType() const override { return QStringLiteral("text/markdown"); }
    bool isDocument() const override { return false; }
    QByteArray write(const MeetingNote &note, const DateTime &exportTime) override;
};

} // namespace norvel
