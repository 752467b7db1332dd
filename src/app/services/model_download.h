#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace norvel {

// Fetches one model file. The body goes to "<target>.part"; only a transfer that passes every check
// (https or loopback, HTTP 200, the announced length, the ggml magic, the expected SHA-1 when one is
// known) is moved to the target name, so the target never holds a partial file or an error page.
// After a failure neither the target nor the ".part" file is left behind.
class ModelDownload : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QUrl url;
        QString targetPath;
        int connectTimeoutMs = 15000; // until the server answers
        int stallTimeoutMs = 60000; // longest pause between two pieces of the body
        QByteArray expectedSha1Hex; // empty: not checked
    };

    explicit ModelDownload(Options options, QObject *parent = nullptr);
    ~ModelDownload() override;

    // Starts the transfer; the result always comes through `finished`, never from inside this call.
    void start();
    // Ends a running transfer as a failure with this text.
    void abort(const QString &error);

    bool isFinished() const { return m_finished; }
    QString errorString() const { return m_error; }
    qint64 receivedBytes() const { return m_received; }
    QString partPath() const { return m_options.targetPath + QStringLiteral(".part"); }

    // Deletes the ".part" of targetPath left by a run that ended mid-transfer, unless a download in this
    // process is writing it right now.
    static void removeStalePart(const QString &targetPath);

Q_SIGNALS:
    // The server answered; contentLength is -1 when it gave none.
    void responseStarted(qint64 contentLength);
    // After every piece of the body was written.
    void pieceWritten(qint64 received, qint64 contentLength);
    // Empty error: the file is in place under the target name.
    void finished(const QString &error);

private:
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    QString verifyAndMove();
    void finish(const QString &error);

    Options m_options;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QTimer m_timer;
    QCryptographicHash m_sha1{QCryptographicHash::Sha1};
    QByteArray m_head; // first bytes of the body, for the magic
    qint64 m_contentLength = -1;
    qint64 m_received = 0;
    bool m_responseSeen = false;
    bool m_finished = false;
    bool m_ownsPart = false; // this download writes the ".part" (not refused as a second one)
    QString m_error;
};

} // namespace norvel
