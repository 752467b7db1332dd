#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace norvel {

// The named anchors the guided tours point at. A screen attaches an anchor to its control; a tour
// finds the control through it. One control per anchor: attaching again moves the anchor.
class TutorialKeys
{
public:
    static inline const QString micButton = QStringLiteral("tut_mic");
    static inline const QString modeSelector = QStringLiteral("tut_mode");
    static inline const QString languagePicker = QStringLiteral("tut_lang");
    static inline const QString searchBar = QStringLiteral("tut_search");
    static inline const QString syncButton = QStringLiteral("tut_sync");
    static inline const QString navCapture = QStringLiteral("tut_nav_capture");
    static inline const QString navMemories = QStringLiteral("tut_nav_memories");
    static inline const QString navAccount = QStringLiteral("tut_nav_account");

    // The control goes with the anchor until it is destroyed or detached.
    static void attach(const QString &anchor, QObject *control);
    static void detach(const QString &anchor, const QObject *control);
    // The attached control, or nullptr.
    static QObject *control(const QString &anchor);
    // Attached to a control that is currently shown.
    static bool isOnScreen(const QString &anchor);
};

} // namespace norvel
