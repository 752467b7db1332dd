#include "services/pdf_font_cache.h"

#include "core/utils/log.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <stdexcept>

namespace norvel {

QList<PdfFontAsset> PdfFontCache::defaultAssets()
{
    const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/");
    const QString cjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    return {
        {noto + QStringLiteral("NotoSans-Regular.ttf"), QStringLiteral("Noto Sans")},
        {cjk, QStringLiteral("Noto Sans CJK JP")},
        {cjk, QStringLiteral("Noto Sans CJK SC")},
        {cjk, QStringLiteral("Noto Sans CJK KR")},
        {noto + QStringLiteral("NotoSansArabic-Regular.ttf"), QStringLiteral("Noto Sans Arabic")},
    };
}

PdfFontCache::PdfFontCache(QList<PdfFontAsset> assets) : m_assets(std::move(assets))
{ }

QStringList PdfFontCache::registerFile(const QString &path)
{
    auto it = m_filesLoaded.constFind(path);
    if (it != m_filesLoaded.constEnd())
        return *it;
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(("Unable to load asset: " + path).toStdString());
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        throw std::runtime_error(("Not a usable font file: " + path).toStdString());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    m_filesLoaded.insert(path, families);
    return families;
}

void PdfFontCache::load(const PdfFontAsset &asset)
{
    if (!registerFile(asset.path).contains(asset.family))
        throw std::runtime_error(("Font file " + asset.path + " has no face " + asset.family).toStdString());
}

QString PdfFontCache::loadFont()
{
    if (!m_base.isEmpty())
        return m_base;
    if (m_assets.isEmpty())
        throw std::runtime_error("No base font configured");
    load(m_assets.first());
    m_base = m_assets.first().family;
    return m_base;
}

QStringList PdfFontCache::loadFallbacks()
{
    if (!m_fallbacks.isEmpty())
        return m_fallbacks;
    QStringList loaded;
    for (qsizetype i = 1; i < m_assets.size(); ++i) {
        const PdfFontAsset &a = m_assets[i];
        try {
            const QFileInfo info(a.path);
            if (!info.isFile())
                throw std::runtime_error(("Unable to load asset: " + a.path).toStdString());
            logLine(QStringLiteral("[PDF] Loading fallback font: ") + a.path + QStringLiteral(" (")
                    + QString::number(info.size()) + QStringLiteral(" bytes)"));
            load(a);
            loaded << a.family;
            logLine(QStringLiteral("[PDF] Loaded fallback font: ") + a.path + QStringLiteral(" OK"));
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[PDF] Failed to load fallback font ") + a.path + QStringLiteral(": ")
                    + QString::fromUtf8(e.what()));
        }
    }
    logLine(QStringLiteral("[PDF] Total fallback fonts loaded: ") + QString::number(loaded.size()));
    m_fallbacks = loaded;
    return m_fallbacks;
}

} // namespace norvel
