#include "presentation/shared/shell/window_state.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace norvel {

namespace {

constexpr int saveDelayMs = 500;

// Saves a little after the last move or resize, so a drag writes once.
class StateKeeper : public QObject
{
public:
    explicit StateKeeper(QMainWindow &window) : QObject(&window), m_window(window)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(saveDelayMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { WindowState::save(m_window); });
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { WindowState::save(m_window); });
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Move) && m_window.isVisible())
            m_timer.start();
        return false;
    }

private:
    QMainWindow &m_window;
    QTimer m_timer;
};

} // namespace

QString WindowState::filePath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/window_state");
}

bool WindowState::restore(QMainWindow &window)
{
    QFile f(filePath());
    if (f.open(QIODevice::ReadOnly) && window.restoreGeometry(f.readAll()))
        return true;
    QSize size = defaultSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        size = size.boundedTo(avail.size());
        window.resize(size);
        window.move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
        return false;
    }
    window.resize(size);
    return false;
}

void WindowState::save(const QMainWindow &window)
{
    try {
        QDir().mkpath(AppPaths::appSupportDir());
        AtomicFile::write(filePath(), window.saveGeometry());
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Window] state not saved: ") + QString::fromUtf8(e.what()));
    }
}

void WindowState::keep(QMainWindow &window)
{
    restore(window);
    new StateKeeper(window);
}

} // namespace norvel
