/*
 * Checks PlatformChannels routing. invoke runs the coroutine handler registered under a channel
 * name, and a channel with no handler fails with MissingPluginException naming that channel.
 * runTask drives each returned task to its end and rethrows its exception.
 */
#include "core/utils/platform_channels.h"
#include "coro_test.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class PlatformChannelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing answers the program's own native channels on this host: callers get a missing-plug-in error.
    void ownChannelsAreMissing_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("audio_convert") << QString::fromLatin1(channels::audioConvert);
        QTest::newRow("audio_interrupt") << QString::fromLatin1(channels::audioInterrupt);
        QTest::newRow("local_llm") << QString::fromLatin1(channels::localLlm);
        QTest::newRow("home_widget") << QString::fromLatin1(channels::homeWidget);
    }
    void ownChannelsAreMissing()
    {
        QFETCH(QString, channel);
        QVERIFY(!PlatformChannels::instance().hasHandler(channel));
        try {
            // If invoke returns normally, the QFAIL below ends the row.
            runTask(PlatformChannels::instance().invoke(channel, QStringLiteral("probe")));
            QFAIL("no error");
        } catch (const MissingPluginException &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(channel));
        }
    }

    void registeredHandlerAnswers()
    {
        // A local instance keeps the test handler out of the shared instance used by the first
        // test.
        PlatformChannels ch;
        ch.registerHandler("test/echo", [](const QString &method, const QVariant &args) -> QCoro::Task<QVariant> {
            // Echoes the method and arguments back so both can be checked on the caller's side.
            co_return QVariantList{method, args};
        });
        const QVariant answer = runTask(ch.invoke("test/echo", "say", QVariantMap{{"x", 1}}));
        QCOMPARE(answer.toList().value(0).toString(), QStringLiteral("say"));
        QCOMPARE(answer.toList().value(1).toMap().value("x").toInt(), 1);
        ch.unregisterHandler("test/echo");
        // Once unregistered, the name fails exactly as one that was never registered.
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, runTask(ch.invoke("test/echo", "say")));
    }
};

QTEST_GUILESS_MAIN(PlatformChannelsTest)
#include "platform_channels_test.moc"
