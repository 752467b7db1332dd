/*
 * Table test of the tier badge palette. For a tier name and a light or dark mode it expects a
 * label key, three colours and an icon name, and for any name it does not recognise it expects no
 * palette at all.
 */
#include "core/theme/tier_palette.h"

#include <QtTest>

using namespace norvel;

class TierPaletteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("labelKey");
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("foreground");
        QTest::addColumn<uint>("border");
        QTest::addColumn<QString>("icon");
        // Tinted tiers: the accent at 0.14 behind, full in front, 0.4 (ultra 0.5) round.
        QTest::newRow("device") << "device" << false << "tierDevice" << 0x2406B6D4u << 0xFF06B6D4u << 0x6606B6D4u
                                << "chip";
        // The alphas follow the comment above: 0.14 × 255 ≈ 36 = 0x24, 0.4 × 255 = 102 = 0x66, and
        // ultra's 0.5 gives 0x80 (128).
        QTest::newRow("standard dark") << "standard" << true << "tierStandard" << 0x24FF6B35u << 0xFFFF6B35u
                                       << 0x66FF6B35u << "sparkle";
        QTest::newRow("ultra") << "ultra" << false << "tierUltra" << 0x24FBBF24u << 0xFFFBBF24u << 0x80FBBF24u
                               << "premium";
        // lite and byo are opaque greys that change between dark and light, unlike the tinted
        // tiers.
        QTest::newRow("lite dark") << "lite" << true << "tierLite" << 0xFF27272Au << 0xFFA1A1AAu << 0xFF3F3F46u
                                   << "sparkle";
        QTest::newRow("lite light") << "lite" << false << "tierLite" << 0xFFF4F4F5u << 0xFF52525Bu << 0xFFE4E4E7u
                                    << "sparkle";
        QTest::newRow("byo dark") << "byo" << true << "tierByo" << 0xFF1F2937u << 0xFF9CA3AFu << 0xFF374151u << "key";
        QTest::newRow("byo light") << "byo" << false << "tierByo" << 0xFFF3F4F6u << 0xFF6B7280u << 0xFFD1D5DBu << "key";
    }
    void table()
    {
        QFETCH(QString, tier);
        QFETCH(bool, dark);
        QFETCH(QString, labelKey);
        QFETCH(uint, background);
        QFETCH(uint, foreground);
        QFETCH(uint, border);
        QFETCH(QString, icon);
        const auto p = tierPalette(tier, dark);
        // An unknown tier gives an empty result, so this check guards the member reads below.
        QVERIFY(p);
        QCOMPARE(p->labelKey, labelKey);
        QCOMPARE(p->background.rgba(), background);
        QCOMPARE(p->foreground.rgba(), foreground);
        QCOMPARE(p->border.rgba(), border);
        QCOMPARE(p->icon, icon);
    }

    void unknownTiersDrawNothing()
    {
        // Matching is exact: the wrong case, an empty string, an unlisted name and a leading space
        // all give no palette.
        for (const QString &t : {QStringLiteral("Lite"), QString(), QStringLiteral("pro"), QStringLiteral(" lite")})
            QVERIFY2(!tierPalette(t, false), qPrintable(t));
        // A missing tier (std::nullopt) also gives no palette.
        QVERIFY(!tierPalette(std::nullopt, true));
    }
};

QTEST_GUILESS_MAIN(TierPaletteTest)
#include "tier_palette_test.moc"
