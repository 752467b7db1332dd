#pragma once

#include <QObject>
#include <QStringList>

namespace norvel::test {

// A long test runs in parts, so that no part nears CTest's time limit on a busy machine: CTest starts it once
// per part with NORVEL_TEST_SHARD="k/n", and part k runs every n-th test function, from the k-th on. With no
// such variable, or with test functions named on the command line, the arguments stay as they are. The
// arguments with this part's functions; empty when the part has none.
QStringList shardArguments(const QObject &test, QStringList arguments);

} // namespace norvel::test

// QTEST_GUILESS_MAIN for a test that CTest runs in parts.
#define NORVEL_SHARDED_GUILESS_MAIN(TestObject)                                                                        \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject tc;                                                                                                 \
        const QStringList arguments = norvel::test::shardArguments(tc, app.arguments());                               \
        if (arguments.isEmpty())                                                                                       \
            return 0;                                                                                                  \
        return QTest::qExec(&tc, arguments);                                                                           \
    }
