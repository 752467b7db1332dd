#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace norvel::test {

// Inside such a helper: writes one answer line to stdout.
void writeAnswer(const QJsonObject &answer);

// A helper program run as a process of its own that answers each command line with one JSON line.
class LineProcess
{
public:
    LineProcess() = default;
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;
    ~LineProcess();

    // Starts program with args; env is the whole environment. False (with the reason) when it does not run.
    bool start(const QString &program, const QStringList &args, const QProcessEnvironment &env, QString *error);
    // The next line it writes, as JSON; {"error": ...} when none comes in time or it is not JSON.
    QJsonObject readAnswer(int timeoutMs = 120000);
    QJsonObject call(const QString &command, int timeoutMs = 120000);
    // What it wrote to stderr so far (for a failure message).
    QString errors();

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
};

// The test cloud (the fake document store, identity and file storage) in its own process.
class CloudProcess
{
public:
    // accounts: "email:password:uid" each.
    bool start(const QStringList &accounts, QString *error);
    // The environment a device needs to use this cloud, over base.
    QProcessEnvironment deviceEnvironment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    QJsonObject stats() { return m_process.call(QStringLiteral("stats")); }
    void clearStats() { m_process.call(QStringLiteral("clear")); }
    // Every answer this much later from now on.
    void setDelay(int ms) { m_process.call(QStringLiteral("delay %1").arg(ms)); }
    // Requests over the store emulator's 4 MiB refused as it refuses them.
    void limitAsTheEmulator() { m_process.call(QStringLiteral("limit emulator")); }

private:
    LineProcess m_process;
    QString m_url;
    QString m_project;
};

// One device: the sync_device helper with its own data folder and zone.
class DeviceProcess
{
public:
    bool start(const QString &dataFolder, QProcessEnvironment env, const QString &tz, QString *error);
    QJsonObject call(const QString &command, int timeoutMs = 120000) { return m_process.call(command, timeoutMs); }
    QString errors() { return m_process.errors(); }

private:
    LineProcess m_process;
};

} // namespace norvel::test
