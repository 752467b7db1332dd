#pragma once

#include "services/export_format.h"
#include "services/pdf_font_cache.h"

#include <QStringList>

#include <stdexcept>

namespace norvel {

// Qt's PDF writer refused a step of the document.
class PdfExportException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A note as an A4 PDF: brand header on the first page, "Page n / N" footer on every page, and a
// transcript cut at a fixed budget. Everything is laid out first, then painted, so the footers know N.
class PdfExport : public ExportFormat
{
public:
    // fonts: the base font first, then the fallbacks; looked up at the first export.
    explicit PdfExport(QList<PdfFontAsset> fonts = PdfFontCache::defaultAssets()) : m_fonts(std::move(fonts)) { }

    QString name() const override { return QStringLiteral("PDF"); }
    QString extension() const override { return QStringLiteral("pdf"); }
    QString mimeType() const override { return QStringLiteral("application/pdf"); }
    bool isDocument() const override { return true; }
    // Throws, naming the base font, when the system has none of its names.
    QByteArray write(const MeetingNote &note, const DateTime &exportTime) override;

    static constexpr int transcriptBudget = 50000;

    // fallbackFamilies: tried in order for characters the base family lacks.
    static QByteArray generate(const MeetingNote &note, const DateTime &exportTime, const QString &baseFamily,
                               const QStringList &fallbackFamilies);

    // Trimmed non-empty lines, cut so at most transcriptBudget characters (one per line break) remain.
    static QStringList transcriptParagraphsBounded(const QString &transcript);
    static QString truncationNote(qsizetype totalChars);

private:
    PdfFontCache m_fonts;
};

} // namespace norvel
