/*
 * Pushes two pages over a base widget holding a line edit and checks the stack as it grows and
 * shrinks. Only the top page pops, Escape pops it and emits popped, a popped page is deleted, and
 * once the stack is empty the base shows again with the edit's text kept.
 */
#include "presentation/shared/shell/page_navigator.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace norvel;

class PageNavigatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pushesOverTheBaseAndPopsWithEscape()
    {
        auto *base = new QWidget;
        auto *field = new QLineEdit(base);
        (new QVBoxLayout(base))->addWidget(field);
        PageNavigator nav(base);
        nav.resize(400, 600);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        nav.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&nav)); // shortcuts only reach the active window
        field->setText(QStringLiteral("kept"));

        // QPointer goes null when its page is deleted, which shows below that popping frees the
        // page.
        QPointer<QWidget> first = new QWidget;
        QPointer<QWidget> second = new QWidget;
        nav.push(first);
        nav.push(second);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top(), second.data());
        QVERIFY(second->isVisible() && !base->isVisible());
        QVERIFY(!nav.pop(first)); // only the top page pops
        QCOMPARE(PageNavigator::of(second), &nav);

        QSignalSpy popped(&nav, &PageNavigator::popped);
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Escape);
        QCOMPARE(popped.size(), 1);
        QCOMPARE(nav.top(), first.data());
        // Deletion may be deferred, so the check waits until the pointer clears.
        QTRY_VERIFY(!second);
        QVERIFY(nav.pop(first));
        QCOMPARE(nav.depth(), 0);
        QVERIFY(base->isVisible());
        QCOMPARE(field->text(), QStringLiteral("kept")); // the tabs underneath kept their state
        QVERIFY(!nav.pop()); // nothing over the base
        // With nothing pushed, Escape on the base must leave the navigator and its base as they
        // are.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(nav.base(), base);
    }
};

QTEST_MAIN(PageNavigatorTest)
#include "page_navigator_test.moc"
