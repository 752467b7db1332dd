/*
 * Saves a main window's geometry to one file in the app support directory and restores it. keep()
 * restores first, then attaches StateKeeper, which writes the geometry half a second after the
 * last move or resize and again at quit, and FrameFitter, which waits after the first show for the
 * window manager's frame and then calls fitOnScreen(). Both helpers are children of the window and
 * are deleted with it; FrameFitter deletes itself after its one fit.
 */
#include "presentation/shared/shell/window_state.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace norvel {

namespace {

constexpr int saveDelayMs = 500;
// How long after showing the window the window manager has to put its frame around it.
constexpr int frameWaitMs = 2000;
// Polling period while waiting for the frame: up to 2000 / 20 = 100 checks.
constexpr int frameCheckMs = 20;

// Once shown, the window with its frame (title bar, borders) is made to fit the screen's free area: the
// size chosen before showing is the inside's, and the frame only exists once the window manager has put
// it around the window.
class FrameFitter : public QObject
{
public:
    explicit FrameFitter(QMainWindow &window) : QObject(&window), m_window(window)
    {
        m_timer.setInterval(frameCheckMs);
        connect(&m_timer, &QTimer::timeout, this, &FrameFitter::check);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The first show starts the wait; checking at once covers a frame that is already there.
        if (e->type() == QEvent::Show && !m_timer.isActive()) {
            m_waited.start();
            m_timer.start();
            check();
        }
        return false;
    }

private:
    void check()
    {
        // Until a frame is put around the window, frameGeometry() has the same size as the window.
        // After frameWaitMs the window is fitted anyway.
        const bool framed = m_window.frameGeometry().size() != m_window.size();
        if (!framed && m_waited.elapsed() < frameWaitMs)
            return;
        m_timer.stop();
        // Removed, so later shows, such as restoring from the dock, do not fit the window again.
        m_window.removeEventFilter(this);
        WindowState::fitOnScreen(m_window);
        deleteLater();
    }

    QMainWindow &m_window;
    QTimer m_timer;
    QElapsedTimer m_waited;
};

// Saves a little after the last move or resize, so a drag writes once.
class StateKeeper : public QObject
{
public:
    explicit StateKeeper(QMainWindow &window) : QObject(&window), m_window(window)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(saveDelayMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { WindowState::save(m_window); });
        // Saves at quit, including a change whose delayed save has not fired yet.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { WindowState::save(m_window); });
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Only a visible window is saved, so resizes made by restore() before the show write
        // nothing. Each event restarts the single-shot timer, so a drag writes once, 500 ms after
        // its last step.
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
    // A missing file or data that restoreGeometry() rejects falls back to the default size. The
    // result is false whenever the defaults were used.
    if (f.open(QIODevice::ReadOnly) && window.restoreGeometry(f.readAll()))
        return true;
    QSize size = defaultSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // On a 1280×720 free area the 1100×780 default becomes 1100×720, centred.
        size = size.boundedTo(avail.size());
        window.resize(size);
        window.move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
        return false;
    }
    // With no primary screen the window is only resized, and its position is left to the system.
    window.resize(size);
    return false;
}

void WindowState::fitOnScreen(QMainWindow &window)
{
    const QScreen *screen = window.screen();
    // Maximized and full-screen windows are left as they are.
    if (!screen || window.isMaximized() || window.isFullScreen())
        return;
    const QRect avail = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // The frame's extra size: for example, a 1100×780 window with a 30-px title bar in a 720-high
    // free area gives 1100×690 inside.
    const QSize border = frame.size() - window.size();
    const QSize inside = window.size().boundedTo(avail.size() - border);
    if (inside != window.size())
        window.resize(inside);
    const QSize outside = inside + border;
    // Clamps the frame's top-left so the whole frame lies inside the free area; right() and
    // bottom() of a QRect are inclusive, hence the + 1.
    const QPoint at(std::max(avail.left(), std::min(frame.x(), avail.right() + 1 - outside.width())),
                    std::max(avail.top(), std::min(frame.y(), avail.bottom() + 1 - outside.height())));
    if (at != frame.topLeft())
        window.move(at); // a window's position is its frame's
}

void WindowState::save(const QMainWindow &window)
{
    try {
        QDir().mkpath(AppPaths::appSupportDir());
        // The directory is created first; any exception is logged and not passed on, so a failed
        // save never stops a resize or quit.
        AtomicFile::write(filePath(), window.saveGeometry());
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Window] state not saved: ") + QString::fromUtf8(e.what()));
    }
}

void WindowState::keep(QMainWindow &window)
{
    restore(window);
    new StateKeeper(window);
    new FrameFitter(window);
}

} // namespace norvel
