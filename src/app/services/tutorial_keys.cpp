#include "services/tutorial_keys.h"

#include <QHash>
#include <QVariant>

namespace norvel {

namespace {
QHash<QString, QPointer<QObject>> &registry()
{
    static QHash<QString, QPointer<QObject>> r;
    return r;
}
} // namespace

void TutorialKeys::attach(const QString &anchor, QObject *control)
{
    registry().insert(anchor, QPointer<QObject>(control));
}

void TutorialKeys::detach(const QString &anchor, const QObject *control)
{
    auto it = registry().find(anchor);
    if (it != registry().end() && it.value() == control)
        registry().erase(it);
}

QObject *TutorialKeys::control(const QString &anchor)
{
    return registry().value(anchor).data();
}

bool TutorialKeys::isOnScreen(const QString &anchor)
{
    QObject *c = control(anchor);
    // Widgets answer "visible" only while they and every parent are shown (a hidden tab is not).
    return c && c->property("visible").toBool();
}

} // namespace norvel
