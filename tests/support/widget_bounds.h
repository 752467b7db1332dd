#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace norvel::test {

// The shown widgets under root whose right edge lies past window's, each named with where it ends: what
// a too narrow window cuts off.
inline QStringList widgetsPastRightEdge(const QWidget *root, const QWidget *window)
{
    QStringList outside;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->width() == 0)
            continue;
        const int right = w->mapTo(window, QPoint(w->width(), 0)).x();
        if (right > window->width())
            outside << QStringLiteral("%1 (%2) ends at %3")
                           .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                           .arg(right);
    }
    return outside;
}

// The shown buttons and labels under root given less room than their text needs, each named with the
// room it has and needs: a button narrower than its text, a wrapped label lower than its lines, a label on
// one line narrower than the line. The style centres or clips such a text, cutting it mid-word.
inline QStringList textsCutShort(const QWidget *root)
{
    QStringList cut;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        QSize needed;
        if (qobject_cast<const QAbstractButton *>(w))
            needed = QSize(w->sizeHint().width(), 0);
        else if (const auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
            needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width()))
                                       : QSize(label->sizeHint().width(), 0);
        else
            continue;
        if (w->width() < needed.width() || w->height() < needed.height())
            cut << QStringLiteral("%1 \"%2\" %3x%4, needs %5x%6")
                       .arg(w->objectName(), w->property("text").toString())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(std::max(w->width(), needed.width()))
                       .arg(std::max(w->height(), needed.height()));
    }
    return cut;
}

// Whether the whole of w shows: inside every widget that holds it, a scroll area's viewport and the
// window included, so nothing of it is clipped off or scrolled out of view.
inline bool shownWhole(const QWidget *w)
{
    if (!w->isVisible())
        return false;
    const QWidget *window = w->window();
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (!QRect(p->mapTo(window, QPoint(0, 0)), p->size()).contains(r))
            return false;
    return true;
}

} // namespace norvel::test
