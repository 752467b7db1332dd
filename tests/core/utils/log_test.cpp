/*
 * Checks that logCaught, called inside a catch-all, logs its prefix followed by the caught
 * exception's what() text. When a non-exception value such as an int was thrown, it logs "unknown
 * error" instead.
 */
#include "core/utils/log.h"
#include "log_capture.h"

#include <QTest>

#include <functional>
#include <stdexcept>

using namespace norvel;
using namespace norvel::test;

using Throw = std::function<void()>;
// Registers the std::function alias with the meta-type system so it can serve as a QTest data
// column.
Q_DECLARE_METATYPE(Throw)

class LogTest : public QObject
{
    Q_OBJECT

private slots:
    // A catch-all names what it caught, whatever was thrown.
    void logCaughtNamesWhatWasThrown_data()
    {
        QTest::addColumn<Throw>("thrower");
        QTest::addColumn<QString>("line");
        QTest::newRow("std::exception") << Throw([] { throw std::runtime_error("disk full"); })
                                        << "[Test] step failed: disk full";
        QTest::newRow("not an exception") << Throw([] { throw 42; }) << "[Test] step failed: unknown error";
    }
    void logCaughtNamesWhatWasThrown()
    {
        QFETCH(Throw, thrower);
        QFETCH(QString, line);
        // Collects the lines logged while it lives, so exactly one line is expected from the
        // catch.
        LogCapture log;
        try {
            thrower();
        } catch (...) {
            logCaught(QStringLiteral("[Test] step failed: "));
        }
        QCOMPARE(log.lines(), QStringList{line});
    }
};

QTEST_GUILESS_MAIN(LogTest)
#include "log_test.moc"
