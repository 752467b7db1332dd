// The yardstick of startup_bench: a bare Qt Widgets window of the program's size. Prints
// "root <peak kB> <libraries>" right after its first frame and quits.

#include "process_stats.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("bare") && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::printf("root %ld %d\n", process_stats::peakKb(), process_stats::libraryCount());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    QMainWindow window;
    window.resize(1100, 780);
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("bare"));
    central->setAutoFillBackground(true);
    window.setCentralWidget(central);
    window.show();
    return app.exec();
}
