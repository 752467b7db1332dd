/*
 * Finds outside command-line programs on PATH and runs them, feeding optional input on stdin and
 * collecting the exit code and both outputs.
 */
#include "external_tool.h"

#include <QProcess>
#include <QStandardPaths>

namespace norvel::test {

bool toolAvailable(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

ToolResult runTool(const QString &program, const QStringList &args, const QByteArray &input, int timeoutMs,
                   const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolResult r;
    // A program that does not start leaves exitCode at -1 and both outputs empty.
    if (!p.waitForStarted())
        return r;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    // A run past the timeout is killed and also reports -1, the same as a crash.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace norvel::test
