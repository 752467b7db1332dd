#pragma once

#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/bottom_sheet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace norvel::test {

// Drags a sheet's panel by dy pixels, pressing near the top of its content.
inline void dragSheetPanel(BottomSheet *panel, int dy)
{
    const QPoint from(panel->width() / 2, panel->content()->geometry().top() + 10);
    QTest::mousePress(panel, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, dy)),
                     panel->mapToGlobal(QPointF(from + QPoint(0, dy))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, from + QPoint(0, dy));
}

// What every sheet test starts from: the preference store in memory, a fresh container and a shown
// phone-sized window to open sheets over. A test's init() calls setUpSheetWindow(), its cleanup()
// tearDownSheetWindow(). Header only: the support library links no widgets.
class SheetFixture
{
protected:
    std::unique_ptr<MemorySecureStoreGuard> m_store;
    std::unique_ptr<ProviderContainer> m_c;
    std::unique_ptr<QWidget> m_window;

    // False when the window never became visible.
    bool setUpSheetWindow(int height = 700)
    {
        m_store = std::make_unique<MemorySecureStoreGuard>();
        m_c = std::make_unique<ProviderContainer>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(390, height);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    // The window goes first: its sheets still watch the container's notifiers.
    void tearDownSheetWindow()
    {
        m_window.reset();
        m_c.reset();
        m_store.reset();
    }

    BottomSheet *openSheet() const { return m_window->findChild<BottomSheet *>(); }
};

} // namespace norvel::test
