#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace norvel {

// A font the PDF needs is not configured or not installed.
class PdfFontMissingException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One font of the PDF chain: the family names it may be installed under, tried in order.
struct PdfFontAsset
{
    QStringList families;
};

// Finds the PDF fonts once, through the system's font configuration, and keeps them for the life of the
// program: the base face, then the Japanese, Chinese, Korean and Arabic fallbacks in that order.
class PdfFontCache
{
public:
    // The Noto faces under the names the usual packagings give them.
    static QList<PdfFontAsset> defaultAssets();

    // assets: the base font first, then the fallbacks in chain order.
    explicit PdfFontCache(QList<PdfFontAsset> assets = defaultAssets());

    // The base family; throws, naming it, when the font configuration has none of its names.
    QString loadFont();
    // The fallback families found; each one missing is logged and skipped. A list that stays empty is
    // looked up again next time.
    QStringList loadFallbacks();

private:
    QList<PdfFontAsset> m_assets;
    QString m_base;
    QStringList m_fallbacks;
};

} // namespace norvel
