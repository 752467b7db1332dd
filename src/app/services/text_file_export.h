#pragma once

#include "services/export_format.h"

namespace norvel {

// The whole note as plain text: title, facts, summary, points and transcript.
class TextFileExport : public ExportFormat
{
public:
    QString name() const override { return QStringLiteral("Text"); }
    QString extension() const override { return QStringLiteral("txt"); }
    QString mimeType() const override { return QStringLiteral("text/plain"); }
    bool isDocument() const override { return false; }
    QByteArray write(const MeetingNote &note, const DateTime &exportTime) override;
};

} // namespace norvel
