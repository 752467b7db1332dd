/*
 * Starts helper programs as child processes and talks to each over a line protocol: one command
 * line goes in on stdin and one compact JSON object comes back on stdout. LineProcess owns the
 * QProcess and a buffer of output not yet read. CloudProcess runs cloud_server, reads its first
 * line for the base URL and project id, and turns them into the environment a device needs.
 * DeviceProcess runs sync_device with its own data folder and time zone, and writeAnswer is the
 * helper side of the same protocol.
 */
#include "device_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>

#include <cstdio>

namespace norvel::test {

void writeAnswer(const QJsonObject &answer)
{
    // Compact output holds no newlines, so the newline added here ends exactly one answer.
    const QByteArray line = QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Flushed at once because stdout into a pipe is buffered and the parent blocks waiting for
    // this line.
    fflush(stdout);
}

LineProcess::~LineProcess()
{
    if (!m_process)
        return;
    // Closing stdin tells the helper no more commands will come; it gets ten seconds to exit
    // before it is killed.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool LineProcess::start(const QString &program, const QStringList &args, const QProcessEnvironment &env, QString *error)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000)) {
        *error = program + QStringLiteral(": ") + m_process->errorString();
        // Dropping the process makes later readAnswer and call return {"error": "not running"};
        // error must point at a string here.
        m_process.reset();
        return false;
    }
    return true;
}

QJsonObject LineProcess::readAnswer(int timeoutMs)
{
    if (!m_process)
        return {{"error", "not running"}};
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_buffer.contains('\n')) {
        // Gives up only once the process has ended and nothing is left to read, so an answer
        // written just before exit is still taken.
        if (m_process->state() == QProcess::NotRunning && m_process->bytesAvailable() == 0)
            return {{"error", QStringLiteral("the process ended: ") + errors()}};
        if (deadline.hasExpired())
            return {{"error", QStringLiteral("no answer in time: ") + errors()}};
        // Waits at most a second at a time, so the deadline and the process state are checked
        // again between waits.
        m_process->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        m_buffer += m_process->readAllStandardOutput();
    }
    const qsizetype nl = m_buffer.indexOf('\n');
    const QByteArray line = m_buffer.left(nl);
    // Bytes after the first newline stay buffered for the next answer: a buffer holding
    // {"a":1}\n{"b" returns {"a":1} and keeps {"b".
    m_buffer.remove(0, nl + 1);
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parsed);
    if (!doc.isObject())
        return {{"error", QStringLiteral("not JSON: ") + QString::fromUtf8(line)}};
    return doc.object();
}

QJsonObject LineProcess::call(const QString &command, int timeoutMs)
{
    if (!m_process)
        return {{"error", "not running"}};
    // Answers are read in order, so an answer left unread from an earlier command would be
    // returned here instead of this one.
    m_process->write(command.toUtf8() + '\n');
    m_process->waitForBytesWritten(5000);
    return readAnswer(timeoutMs);
}

QString LineProcess::errors()
{
    // Reading takes the text out of the process, so each call shows only what came since the last
    // call, cut to its last 4000 characters.
    return m_process ? QString::fromUtf8(m_process->readAllStandardError()).right(4000) : QString();
}

bool CloudProcess::start(const QStringList &accounts, QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!m_process.start(QStringLiteral(NORVEL_BINARY_DIR "/tests/cloud_server"), accounts, env, error))
        return false;
    // The server's first line announces its base URL and project; an empty url covers both a
    // failed start and readAnswer's own error object.
    const QJsonObject hello = m_process.readAnswer(30000);
    m_url = hello.value("url").toString();
    m_project = hello.value("project").toString();
    if (m_url.isEmpty()) {
        *error = QStringLiteral("cloud_server did not start: ") + hello.value("error").toString();
        return false;
    }
    return true;
}

QProcessEnvironment CloudProcess::deviceEnvironment(QProcessEnvironment env) const
{
    // Every service sits under the one base URL, in the same layout as
    // FakeCloud::pointDeploymentHere.
    env.insert(QStringLiteral("NORVEL_FIREBASE_PROJECT_ID"), m_project);
    env.insert(QStringLiteral("NORVEL_FIRESTORE_BASE_URL"), m_url);
    env.insert(QStringLiteral("NORVEL_STORAGE_BASE_URL"), m_url + QStringLiteral("/storage"));
    env.insert(QStringLiteral("NORVEL_AUTH_BASE_URL"), m_url + QStringLiteral("/identity"));
    env.insert(QStringLiteral("NORVEL_SECURE_TOKEN_BASE_URL"), m_url + QStringLiteral("/securetoken"));
    return env;
}

bool DeviceProcess::start(const QString &dataFolder, QProcessEnvironment env, const QString &tz, QString *error)
{
    QDir().mkpath(dataFolder);
    // The home override and TZ give each device its own data folder and zone, so two devices on
    // one machine share neither.
    env.insert(QStringLiteral("NORVEL_HOME_OVERRIDE"), dataFolder);
    env.insert(QStringLiteral("TZ"), tz);
    return m_process.start(QStringLiteral(NORVEL_BINARY_DIR "/tests/sync_device"), {}, env, error);
}

} // namespace norvel::test
