/*
 * Splits one QTest object's test functions into round-robin parts chosen by NORVEL_TEST_SHARD,
 * then appends this part's function names to the arguments so that QTest runs only those.
 */
#include "test_shard.h"

#include <QMetaMethod>
#include <QRegularExpression>

namespace norvel::test {

namespace {
bool isTestFunction(const QMetaMethod &m)
{
    static const QStringList fixtures{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                                      QStringLiteral("init"), QStringLiteral("cleanup")};
    const QString name = QString::fromLatin1(m.name());
    // Matches the functions QTest treats as tests: private slots without parameters, leaving out
    // the four fixture slots and the _data feeders.
    return m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private && m.parameterCount() == 0
        && !fixtures.contains(name) && !name.endsWith(QLatin1String("_data"));
}
} // namespace

QStringList shardArguments(const QObject &test, QStringList arguments)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)/(\\d+)$"));
    const QRegularExpressionMatch shard = form.match(qEnvironmentVariable("NORVEL_TEST_SHARD"));
    // An unset or malformed variable, such as "2/" or "a/3", fails the match and leaves the
    // arguments alone.
    if (!shard.hasMatch())
        return arguments;
    // Functions named on the command line: run those, whatever the part.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Index 0 is the program itself; any later argument that does not start with '-' counts as
        // a function name.
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return arguments;
    }
    const int part = shard.captured(1).toInt();
    const int parts = shard.captured(2).toInt();
    if (parts < 1 || part < 1 || part > parts)
        qFatal("NORVEL_TEST_SHARD must read k/n with 1 <= k <= n");
    const QMetaObject *meta = test.metaObject();
    int index = 0;
    QStringList functions;
    // methodOffset skips the methods inherited from base classes. Functions are counted in
    // declaration order, so with 3 parts, part 2 takes the 2nd, 5th, 8th and so on.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (isTestFunction(m) && index++ % parts == part - 1)
            functions.append(QString::fromLatin1(m.name()));
    }
    // qExec with no function named would run them all, so an empty part returns nothing and the
    // caller exits without running any.
    if (functions.isEmpty())
        return {};
    return arguments + functions;
}

} // namespace norvel::test
