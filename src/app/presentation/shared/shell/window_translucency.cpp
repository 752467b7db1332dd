/*
 * Answers whether a top-level window's transparent pixels can show what lies below it. A value set
 * through setOverride() wins. On X11, when the build supports xcb, the answer is whether a
 * compositing manager owns the screen's selection, and otherwise it is yes. The override is one
 * value for the whole process.
 */
#include "presentation/shared/shell/window_translucency.h"

#include <QGuiApplication>
#include <QRegularExpression>

#if defined(NORVEL_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace norvel {

namespace {
std::optional<bool> g_override;

#if defined(NORVEL_HAVE_XCB) && QT_CONFIG(xcb)
// A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
bool x11HasCompositor()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without an X11 connection to ask, translucency is assumed.
    if (!x11 || !x11->connection())
        return true;
    xcb_connection_t *c = x11->connection();
    int screen = 0;
    // The screen number is the DISPLAY suffix after the last dot: ":0.1" gives 1; with no suffix
    // it is 0.
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral(R"(\.(\d+)$)")).match(qEnvironmentVariable("DISPLAY"));
    if (m.hasMatch())
        screen = m.captured(1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    // xcb replies are allocated with malloc, so they are released with free().
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // never made: nobody ever held it
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    // A failed query, with no reply, counts as no compositor.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
#endif
} // namespace

bool WindowTranslucency::available()
{
    if (g_override)
        return *g_override;
#if defined(NORVEL_HAVE_XCB) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11HasCompositor();
#endif
    return true;
}

void WindowTranslucency::setOverride(std::optional<bool> value)
{
    g_override = value;
}

} // namespace norvel
