/*
 * Resolves the PDF's font chain against the installed font database and caches the result in this
 * object: loadFont matches the first asset and throws PdfFontMissingException when nothing
 * matches, and loadFallbacks matches each later asset and logs every hit or miss. Both return the
 * family as the database spells it, not the asset's name.
 */
#include "services/pdf_font_cache.h"

#include "core/utils/log.h"

#include <QFontDatabase>

#include <optional>
#include <stdexcept>

namespace norvel {

namespace {

// The family as the font database lists it, for the first of the asset's names it knows. A family
// offered by several foundries is listed as "Family [Foundry]".
std::optional<QString> installed(const PdfFontAsset &asset)
{
    // The asset's names take priority over database order: each name is checked against every
    // installed family before the next name is tried. A listed "Noto Sans [Foundry]" matches the
    // name "noto sans", because the suffix is cut and case is ignored.
    const QStringList known = QFontDatabase::families();
    for (const QString &name : asset.families)
        for (const QString &family : known)
            if (family.section(QStringLiteral(" ["), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                return family;
    return std::nullopt;
}

QString describe(const PdfFontAsset &asset)
{
    return asset.families.join(QStringLiteral(" or "));
}

} // namespace

QList<PdfFontAsset> PdfFontCache::defaultAssets()
{
    return {
        {{QStringLiteral("Noto Sans")}},
        {{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")}},
        {{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")}},
        {{QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans KR")}},
        {{QStringLiteral("Noto Sans Arabic")}},
    };
}

PdfFontCache::PdfFontCache(QList<PdfFontAsset> assets) : m_assets(std::move(assets))
{ }

QString PdfFontCache::loadFont()
{
    // An empty m_base means no successful lookup yet; a failed lookup throws before assigning, so
    // the next call searches again.
    if (!m_base.isEmpty())
        return m_base;
    if (m_assets.isEmpty())
        throw PdfFontMissingException("No base font configured");
    const std::optional<QString> family = installed(m_assets.first());
    if (!family)
        throw PdfFontMissingException(
            ("The font " + describe(m_assets.first()) + " is not installed (not in the font configuration)")
                .toStdString());
    m_base = *family;
    return m_base;
}

QStringList PdfFontCache::loadFallbacks()
{
    // Only a non-empty result is cached, so with no fallbacks installed every call searches and
    // logs again.
    if (!m_fallbacks.isEmpty())
        return m_fallbacks;
    QStringList loaded;
    // Starts at 1 because index 0 is the base font that loadFont handles.
    for (qsizetype i = 1; i < m_assets.size(); ++i) {
        const QString name = describe(m_assets[i]);
        logLine(QStringLiteral("[PDF] Loading fallback font: ") + name);
        if (const std::optional<QString> family = installed(m_assets[i])) {
            loaded << *family;
            logLine(QStringLiteral("[PDF] Loaded fallback font: ") + *family + QStringLiteral(" OK"));
        } else {
            logLine(QStringLiteral("[PDF] Failed to load fallback font ") + name
                    + QStringLiteral(": not in the font configuration"));
        }
    }
    logLine(QStringLiteral("[PDF] Total fallback fonts loaded: ") + QString::number(loaded.size()));
    m_fallbacks = loaded;
    return m_fallbacks;
}

} // namespace norvel
