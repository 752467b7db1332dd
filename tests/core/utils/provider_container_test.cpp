/*
 * Checks ProviderContainer caching. read builds an object once through its provider's factory and
 * returns the same object until invalidate destroys it. An object built inside another's factory
 * is destroyed after that other one, and overrideWith swaps a factory for every reader. It also
 * checks that Notifier emits changed only when the state differs.
 */
#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

#include <QSignalSpy>
#include <QtTest>

using namespace norvel;

namespace {

// Holds names in destructor order. Each container test clears it first, because it lives across
// tests.
QStringList g_disposed;

struct Named
{
    explicit Named(QString n) : name(std::move(n)) { }
    ~Named() { g_disposed << name; }
    QString name;
};

const Provider<Named> baseProvider{"base", [](ProviderContainer &) { return std::make_shared<Named>("base"); }};
// Built over the base: created after it, so disposed before it.
const Provider<Named> userProvider{"user", [](ProviderContainer &c) {
                                       c.read(baseProvider);
                                       return std::make_shared<Named>("user");
                                   }};

} // namespace

class ProviderContainerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameObjectUntilInvalidated()
    {
        g_disposed.clear();
        ProviderContainer c;
        Named &a = c.read(baseProvider);
        QCOMPARE(&c.read(baseProvider), &a);
        c.invalidate(baseProvider);
        QCOMPARE(g_disposed, QStringList{"base"});
        QVERIFY(!c.exists(baseProvider));
        // A read after invalidation builds a fresh object through the factory.
        QCOMPARE(c.read(baseProvider).name, QStringLiteral("base"));
    }

    void disposesInReverseOrderOfCreation()
    {
        g_disposed.clear();
        {
            ProviderContainer c;
            c.read(userProvider); // creates base first, inside user's factory
        }
        QCOMPARE(g_disposed, (QStringList{"user", "base"}));
    }

    void overrideReplacesTheFactory()
    {
        g_disposed.clear();
        ProviderContainer c;
        // Overriding before the first read means userProvider's factory already sees the fake
        // base.
        c.overrideWith(baseProvider, [](ProviderContainer &) { return std::make_shared<Named>("fake"); });
        QCOMPARE(c.read(userProvider).name, QStringLiteral("user"));
        QCOMPARE(c.read(baseProvider).name, QStringLiteral("fake"));
    }

    void notifierPublishesOnlyChanges()
    {
        Notifier<int> n(1);
        QSignalSpy spy(&n, &NotifierBase::changed);
        // Setting the current value again emits nothing.
        n.setState(1);
        QCOMPARE(spy.count(), 0);
        n.setState(2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(n.state(), 2);
    }
};

QTEST_GUILESS_MAIN(ProviderContainerTest)
#include "provider_container_test.moc"
