/*
 * Scans every .h and .cpp under the app's source folder, ranks each file's first folder as a
 * layer, and fails if an include points upward or if a screen writes a colour out inline. layerOf
 * turns a path into a rank, and violations and colourLiterals each turn one file's text into
 * failure messages. The scan test gathers those messages from all files. The two _data tables run
 * small hand-written inputs through the same checkers, so a checker that finds nothing cannot let
 * the scan pass unnoticed.
 */
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QtTest>

// Keeps the library's folders layered: each includes only its own layer and those below it, and only
// the screens and the entry reach QtWidgets. The screens also name their colours from the one palette in
// core/theme rather than writing them out.
namespace {

// core ← data ← services ← config ← presentation ← entry (the files at the top of src/app).
int layerOf(const QString &relativePath)
{
    // The index in this list is the layer, from core 0 to presentation 4; a first folder that is
    // not listed gets -1 from indexOf.
    static const QStringList order{QStringLiteral("core"), QStringLiteral("data"), QStringLiteral("services"),
                                   QStringLiteral("config"), QStringLiteral("presentation")};
    const int slash = relativePath.indexOf(QLatin1Char('/'));
    // A path with no slash sits at the top of src/app, so it gets rank 5, above every folder.
    if (slash < 0)
        return int(order.size()); // the entry
    // Also used on include paths: "QtCore/qobject.h" ranks -1, so a library header is never above
    // any layer and is never flagged.
    return int(order.indexOf(relativePath.left(slash)));
}

bool widgetsMayBeIncluded(int layer)
{
    // Ranks 4 and 5, that is presentation and the entry files.
    return layer >= 4;
}

bool isWidgetsHeader(const QString &header)
{
    // The module-qualified forms, <QtWidgets> and <QtWidgets/QWidget>, are caught by their name
    // alone.
    if (header == QLatin1String("QtWidgets") || header.startsWith(QLatin1String("QtWidgets/")))
        return true;
    // A bare class header (<QLabel>) belongs to QtWidgets when that module ships it.
    static const QString widgetsDir = QLibraryInfo::path(QLibraryInfo::HeadersPath) + QStringLiteral("/QtWidgets/");
    // Example: <QLabel> has a file in the installed QtWidgets header folder and counts, while
    // <QObject> and <QGuiApplication> have none there and do not. The folder path is built once,
    // on the first call.
    return !header.contains(QLatin1Char('/')) && header.startsWith(QLatin1Char('Q'))
        && QFileInfo::exists(widgetsDir + header);
}

// Every include of `text` (the file at `path`, relative to src/app) that crosses a layer the wrong way.
QStringList violations(const QString &path, const QString &text)
{
    // MultilineOption makes ^ match at the start of every line, and \s* on both sides of # accepts
    // indented forms such as "  #  include". Group 1 is the text between the quotes or the angle
    // brackets.
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"),
                                                QRegularExpression::MultilineOption);
    const int layer = layerOf(path);
    QStringList out;
    if (layer < 0)
        return {path + QStringLiteral(": folder outside the known layers")};
    auto it = includeLine.globalMatch(text);
    while (it.hasNext()) {
        const QString header = it.next().captured(1);
        // A widgets header is judged only by the layer's permission and then skipped, so it never
        // reaches the rank comparison.
        if (isWidgetsHeader(header)) {
            if (!widgetsMayBeIncluded(layer))
                out << path + QStringLiteral(" includes ") + header;
            continue;
        }
        // A bare name that is not a widgets header, such as <QObject> or a same-folder "x.h", has
        // no folder to rank.
        if (!header.contains(QLatin1Char('/')))
            continue;
        const int target = layerOf(header);
        // Only upward crossings fail. services (2) including config/... (3) is reported, config
        // (3) including services/... (2) passes, and an include in the same layer is equal, not
        // greater.
        if (target > layer)
            out << path + QStringLiteral(" includes ") + header;
    }
    return out;
}

// Every colour written out in a screen's source (`text`, the file at `path` relative to src/app).
QStringList colourLiterals(const QString &path, const QString &text)
{
    // Only screen files are checked, so the palette under core/theme can hold the literal values.
    if (!path.startsWith(QLatin1String("presentation/")))
        return {};
    // Caught forms: 0x with 6 to 8 hex digits, # with exactly 6, rgb( or rgba( and QColor( opening
    // with a digit, a fixed list of Qt:: colour names, and a CSS color or background set to white
    // or black. Qt::transparent and a %1 placeholder match none of them.
    static const QRegularExpression literal(
        QStringLiteral("0x[0-9A-Fa-f]{6,8}\\b|#[0-9A-Fa-f]{6}\\b|\\brgba?\\(\\s*\\d|\\bQColor\\(\\s*\\d"
                       "|Qt::(white|black|red|green|blue|gray|darkGray|lightGray|yellow|cyan|magenta)\\b"
                       "|(color|background)\\s*:\\s*(white|black)\\b"));
    QStringList out;
    auto it = literal.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int line = int(text.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
        out << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(m.captured());
    }
    return out;
}

} // namespace

class LayerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkerCatchesCrossings_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("services→config") << "services/x.cpp"
                                         << "#include \"config/note_providers.h\"\n"
                                         << false;
        QTest::newRow("services→data") << "services/x.cpp"
                                       << "#include \"data/models/meeting_note.h\"\n"
                                       << true;
        QTest::newRow("data→services") << "data/repositories/x.cpp"
                                       << "#include \"services/ai_service.h\"\n"
                                       << false;
        QTest::newRow("data→config") << "data/x.h"
                                     << "  #  include \"config/job_run.h\"\n"
                                     << false;
        QTest::newRow("core→data") << "core/utils/x.h"
                                   << "#include \"data/models/meeting_note.h\"\n"
                                   << false;
        QTest::newRow("core→presentation") << "core/x.h"
                                           << "#include \"presentation/shared/x.h\"\n"
                                           << false;
        QTest::newRow("config→presentation") << "config/x.cpp"
                                             << "#include \"presentation/shared/x.h\"\n"
                                             << false;
        QTest::newRow("config→services") << "config/x.cpp"
                                         << "#include \"services/ai_service.h\"\n"
                                         << true;
        QTest::newRow("core QtWidgets/") << "core/x.h"
                                         << "#include <QtWidgets/QWidget>\n"
                                         << false;
        QTest::newRow("core QtWidgets") << "core/x.h"
                                        << "#include <QtWidgets>\n"
                                        << false;
        QTest::newRow("services QLabel") << "services/x.cpp"
                                         << "#include <QLabel>\n"
                                         << false;
        QTest::newRow("config QApplication") << "config/x.cpp"
                                             << "#include <QApplication>\n"
                                             << false;
        QTest::newRow("core QObject") << "core/x.h"
                                      << "#include <QObject>\n"
                                      << true;
        QTest::newRow("core QGuiApplication") << "core/x.h"
                                              << "#include <QGuiApplication>\n"
                                              << true;
        QTest::newRow("presentation QWidget") << "presentation/x.h"
                                              << "#include <QWidget>\n"
                                              << true;
        QTest::newRow("entry QtWidgets") << "norvel_entry.cpp"
                                         << "#include <QtWidgets/QWidget>\n"
                                         << true;
        QTest::newRow("entry→presentation") << "norvel_entry.cpp"
                                            << "#include \"presentation/shared/x.h\"\n"
                                            << true;
        // The empty text still fails, because the folder itself is unknown.
        QTest::newRow("unknown folder") << "misc/x.h"
                                        << "" << false;
    }

    void checkerCatchesCrossings()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        // allowed means no message at all; a single reported include makes the list non-empty,
        // which is what rows marked false expect.
        QCOMPARE(violations(path, text).isEmpty(), allowed);
    }

    void sourcesKeepTheirLayers()
    {
        // Each found path minus the root's length gives the src/app-relative form that layerOf and
        // colourLiterals expect, such as "core/x.h".
        const QString root = QStringLiteral(NORVEL_SOURCE_DIR "/src/app/");
        QStringList found;
        int scanned = 0;
        QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
            const QString path = file.mid(root.size()), text = QString::fromUtf8(f.readAll());
            found << violations(path, text) << colourLiterals(path, text);
            ++scanned;
        }
        // Guards against a wrong root: an empty scan would otherwise pass with nothing found.
        QVERIFY(scanned > 100);
        // The messages from both checks are joined, so one failure lists every offending file.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void checkerCatchesColourLiterals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("argb constant") << "presentation/x.cpp"
                                       << "constexpr QRgb red = 0xFFDC2626;" << false;
        QTest::newRow("style-sheet hex") << "presentation/x.cpp"
                                         << "\"QLabel { color: #F87171; }\"" << false;
        QTest::newRow("style-sheet rgba") << "presentation/x.cpp"
                                          << "\"background: rgba(248,113,113,0.12);\"" << false;
        QTest::newRow("style-sheet name") << "presentation/x.cpp"
                                          << "\"QPushButton{color:white;}\"" << false;
        QTest::newRow("QColor channels") << "presentation/x.cpp"
                                         << "p.fillRect(r, QColor(0, 0, 0, 138));" << false;
        QTest::newRow("global colour") << "presentation/x.cpp"
                                       << "icon(name, Qt::white, 18)" << false;
        QTest::newRow("palette name") << "presentation/x.cpp"
                                      << "QColor::fromRgba(AppColors::primary)" << true;
        QTest::newRow("transparent") << "presentation/x.cpp"
                                     << "pm.fill(Qt::transparent);" << true;
        QTest::newRow("placeholder") << "presentation/x.cpp"
                                     << "\"QLabel { color: %1; }\"" << true;
        // The same literal as the argb row, allowed only because the path is outside
        // presentation/.
        QTest::newRow("theme folder") << "core/theme/app_colors.h"
                                      << "inline constexpr QRgb primary = 0xFFDC2626;" << true;
    }

    void checkerCatchesColourLiterals()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        QCOMPARE(colourLiterals(path, text).isEmpty(), allowed);
    }
};

// The checks only read files and Qt's header folder, so a core application without widgets is
// enough.
QTEST_GUILESS_MAIN(LayerTest)
#include "layer_test.moc"
