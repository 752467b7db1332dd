#pragma once

#include <QSize>
#include <QString>

class QMainWindow;

namespace norvel {

// The main window comes back at the size and place it was left at. Without a saved state it opens at
// the default size, which holds the whole Record tab without scrolling, shrunk to fit a smaller screen
// with the window's frame.
class WindowState
{
public:
    static constexpr QSize defaultSize{1100, 780};

    // Restores the saved state now and keeps it saved while the window is moved or resized and at quit.
    static void keep(QMainWindow &window);
    static bool restore(QMainWindow &window);
    static void save(const QMainWindow &window);
    // Shrinks and moves the window so that it lies, frame included, inside its screen's free area.
    static void fitOnScreen(QMainWindow &window);
    static QString filePath();
};

} // namespace norvel
