#include "log_capture.h"
#include "services/pdf_font_cache.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace norvel;
using namespace norvel::test;

namespace {
const char *const kSystemConfig = "/etc/fonts/fonts.conf";

// The system's fonts without the Korean faces, as the font configuration offers them: set before the
// application reads its font database.
std::unique_ptr<QTemporaryDir> configWithoutKorean()
{
    auto dir = std::make_unique<QTemporaryDir>();
    QFile conf(dir->filePath(QStringLiteral("fonts.conf")));
    if (!QFile::exists(QLatin1String(kSystemConfig)) || !conf.open(QIODevice::WriteOnly))
        return nullptr;
    conf.write(QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                          "  <include>")
               + kSystemConfig
               + "</include>\n"
                 "  <selectfont><rejectfont>\n"
                 "    <pattern><patelt name=\"family\"><string>Noto Sans CJK KR</string></patelt></pattern>\n"
                 "    <pattern><patelt name=\"family\"><string>Noto Sans KR</string></patelt></pattern>\n"
                 "  </rejectfont></selectfont>\n"
                 "</fontconfig>\n");
    conf.close();
    qputenv("FONTCONFIG_FILE", conf.fileName().toLocal8Bit());
    return dir;
}
} // namespace

class PdfFontCacheTest : public QObject
{
    Q_OBJECT

public:
    bool configured = false;

private Q_SLOTS:
    void initTestCase()
    {
        if (!configured)
            QSKIP("no system font configuration to derive from");
    }

    // The fonts are what the font configuration offers, wherever their files are: a face it leaves out
    // is skipped by name even when its file is installed.
    void fallbacksFollowTheFontConfiguration()
    {
        LogCapture log;
        PdfFontCache fonts;
        QCOMPARE(fonts.loadFont(), QStringLiteral("Noto Sans"));
        QCOMPARE(fonts.loadFallbacks(), QStringList({"Noto Sans CJK JP", "Noto Sans CJK SC", "Noto Sans Arabic"}));
        QVERIFY(log.contains(QStringLiteral(
            "[PDF] Failed to load fallback font Noto Sans CJK KR or Noto Sans KR: not in the font configuration")));
        QVERIFY(log.contains(QStringLiteral("[PDF] Total fallback fonts loaded: 3")));
    }

    // A base font the configuration lacks fails the export with its name.
    void missingBaseFontIsNamed()
    {
        PdfFontCache fonts({{{QStringLiteral("Noto Sans CJK KR")}}, {{QStringLiteral("Noto Sans Arabic")}}});
        QString error;
        try {
            fonts.loadFont();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(QStringLiteral("Noto Sans CJK KR")), qPrintable(error));
    }
};

int main(int argc, char **argv)
{
    const std::unique_ptr<QTemporaryDir> config = configWithoutKorean();
    QGuiApplication app(argc, argv);
    PdfFontCacheTest test;
    test.configured = config != nullptr;
    return QTest::qExec(&test, argc, argv);
}

#include "pdf_font_cache_test.moc"
