#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace norvel {

// One font of the PDF chain: the file it comes from and the family it holds.
struct PdfFontAsset
{
    QString path;
    QString family;
};

// Loads the PDF fonts once and keeps them for the life of the program: the base face, then the
// Japanese, Chinese, Korean and Arabic fallbacks in that order.
class PdfFontCache
{
public:
    // The Debian Noto files; the three CJK faces are in one collection.
    static QList<PdfFontAsset> defaultAssets();

    // assets: the base font first, then the fallbacks in chain order.
    explicit PdfFontCache(QList<PdfFontAsset> assets = defaultAssets());

    // The base family; throws when its file cannot be loaded.
    QString loadFont();
    // The fallback families that loaded; each one that fails is logged and skipped. A list that stays
    // empty is tried again next time.
    QStringList loadFallbacks();

private:
    // Registers a file once even when several faces come from it; throws on failure.
    QStringList registerFile(const QString &path);
    void load(const PdfFontAsset &asset);

    QList<PdfFontAsset> m_assets;
    QHash<QString, QStringList> m_filesLoaded;
    QString m_base;
    QStringList m_fallbacks;
};

} // namespace norvel
