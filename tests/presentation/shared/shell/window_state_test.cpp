#include "core/utils/app_paths.h"
#include "presentation/shared/shell/window_state.h"

#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;

class WindowStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("NORVEL_HOME_OVERRIDE", m_home->path().toLocal8Bit());
    }
    void cleanup() { qunsetenv("NORVEL_HOME_OVERRIDE"); }

    // The first start opens at the default size, no larger than the screen; the window is then kept at
    // the size and place the user leaves it, and the next start restores them.
    void restoresSizeAndPlaceAtTheNextStart()
    {
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QRect left;
        {
            QMainWindow window;
            WindowState::keep(window);
            QCOMPARE(window.size(), WindowState::defaultSize.boundedTo(avail.size()));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(QRect(avail.topLeft() + QPoint(30, 40), QSize(520, 410)));
            left = window.geometry();
            QTRY_VERIFY(QFile::exists(WindowState::filePath())); // saved while running, not only at quit
        }
        QMainWindow again;
        WindowState::keep(again);
        QCOMPARE(again.geometry(), left);
    }

    // Once shown, the window lies whole inside the screen's free area with its frame: the first start's
    // size leaves room for the title bar and borders, and so does a place saved on a larger screen.
    void windowWithItsFrameFitsTheScreen_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("first start") << false;
        QTest::newRow("saved on a larger screen") << true;
    }
    void windowWithItsFrameFitsTheScreen()
    {
        QFETCH(bool, saved);
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        if (saved) {
            QMainWindow larger;
            larger.setGeometry(QRect(avail.topLeft() + QPoint(40, 30), avail.size() + QSize(300, 200)));
            WindowState::save(larger);
        }
        QMainWindow window;
        WindowState::keep(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(window.frameGeometry() != window.geometry(), "the platform puts no frame around windows");
        QTRY_VERIFY2(avail.contains(window.frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4 on a free area of %5x%6")
                                    .arg(window.frameGeometry().x())
                                    .arg(window.frameGeometry().y())
                                    .arg(window.frameGeometry().width())
                                    .arg(window.frameGeometry().height())
                                    .arg(avail.width())
                                    .arg(avail.height())));
    }

    // A state that cannot be read gives the default size rather than a broken window.
    void unreadableStateGivesTheDefault()
    {
        QDir().mkpath(AppPaths::appSupportDir());
        QFile f(WindowState::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a window state");
        f.close();
        QMainWindow window;
        QVERIFY(!WindowState::restore(window));
        QCOMPARE(window.size(),
                 WindowState::defaultSize.boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_MAIN(WindowStateTest)
#include "window_state_test.moc"
