/*
 * Checks that the themed dialog and the force-update dialog pick their window style from
 * WindowTranslucency. The test forces compositing on or off, grabs each dialog, and reads a corner
 * pixel. That pixel must be see-through when corners can be transparent, and the theme's surface
 * colour when they cannot.
 */
#include "core/theme/theme_controller.h"
#include "core/utils/url_launcher.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/force_update_dialog.h"
#include "presentation/shared/shell/window_translucency.h"
#include "recording_url_launcher.h"

#include <QtTest>

#include <functional>

using namespace norvel;
using namespace norvel::test;

using MakeDialog = std::function<QDialog *()>;
// Registered so the dialog factory can travel through the test data table and come back out with
// QFETCH.
Q_DECLARE_METATYPE(MakeDialog)

// Rounded dialogs rely on transparent corners; on a screen that cannot show them (X11 without a
// compositor) those corners would be black, so the dialogs are drawn square and opaque there.
class WindowTranslucencyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clears the forced value after each row so later tests see the platform's own answer.
    void cleanup() { WindowTranslucency::setOverride(std::nullopt); }

    void cornersFollowTheScreen_data()
    {
        QTest::addColumn<MakeDialog>("make");
        QTest::addColumn<bool>("composited");
        // Static so it outlives the data function; the stored lambdas refer to it when rows run
        // later.
        static RecordingUrlLauncher launcher;
        const MakeDialog themed = [] {
            auto *d = new ThemedDialog(nullptr);
            d->setTitle(QStringLiteral("Delete note?"));
            return d;
        };
        const MakeDialog forceUpdate = [] { return new ForceUpdateDialog("1.0.0", "1.2.0", launcher, nullptr); };
        QTest::newRow("dialog, composited") << themed << true;
        QTest::newRow("dialog, no compositor") << themed << false;
        QTest::newRow("update dialog, composited") << forceUpdate << true;
        QTest::newRow("update dialog, no compositor") << forceUpdate << false;
    }

    void cornersFollowTheScreen()
    {
        QFETCH(MakeDialog, make);
        QFETCH(bool, composited);
        WindowTranslucency::setOverride(composited);
        // unique_ptr deletes the dialog at the end of each row, since the factories give it no
        // parent.
        std::unique_ptr<QDialog> dialog(make());
        dialog->resize(320, 200);
        QCOMPARE(dialog->testAttribute(Qt::WA_TranslucentBackground), composited);
        const QImage image = dialog->grab().toImage();
        // Pixel (1, 1) lies inside a rounded corner's cut when the dialog is drawn rounded.
        const QColor corner = image.pixelColor(1, 1);
        if (composited)
            QCOMPARE(corner.alpha(), 0);
        else
            QCOMPARE(corner.rgba(), colors().surface.rgba());
    }
};

QTEST_MAIN(WindowTranslucencyTest)
#include "window_translucency_test.moc"
