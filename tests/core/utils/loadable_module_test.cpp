/*
 * Checks LoadableModule::resolve against the build tree. The media codecs module and its entry
 * resolve, and MediaCodecs::get succeeds. A missing module or entry returns false with a reason in
 * the error out-parameter, and a failed lookup is remembered, so asking again gives the identical
 * message.
 */
#include "core/utils/loadable_module.h"
#include "services/media_codecs.h"

#include <QtTest>

using namespace norvel;

class LoadableModuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The modules are found in the build tree, where the tests run.
    void buildTreeModulesLoad()
    {
        QString error;
        QVERIFY2(LoadableModule::resolve(QString::fromLatin1(MediaCodecs::moduleName), MediaCodecs::entryName, &error),
                 qPrintable(error));
        QVERIFY2(MediaCodecs::get(&error), qPrintable(error));
    }

    void missingModuleOrEntryGivesTheReason()
    {
        QString error;
        QVERIFY(!LoadableModule::resolve(QStringLiteral("norvel_no_such_module"), "entry", &error));
        QVERIFY2(error.contains(QLatin1String("norvel_no_such_module not found")), qPrintable(error));
        // Asked again, the same answer without a second search.
        QString again;
        QVERIFY(!LoadableModule::resolve(QStringLiteral("norvel_no_such_module"), "entry", &again));
        QCOMPARE(again, error);

        // This reuses error. A found module with an unknown entry gives a different message that
        // names the entry.
        QVERIFY(!LoadableModule::resolve(QString::fromLatin1(MediaCodecs::moduleName), "no_such_entry", &error));
        QVERIFY2(error.contains(QLatin1String("has no entry no_such_entry")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(LoadableModuleTest)
#include "loadable_module_test.moc"
