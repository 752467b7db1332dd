#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace norvel::test {

// Runs an outside program (pdftotext, zipinfo, soffice) and returns its standard output.
struct ToolResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

bool toolAvailable(const QString &program);
ToolResult runTool(const QString &program, const QStringList &args, const QByteArray &input = {}, int timeoutMs = 60000,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

} // namespace norvel::test
