#pragma once

#include "core/utils/cancel_token.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTcpServer>
#include <QUrlQuery>

#include <optional>

class QTcpSocket;

namespace norvel {

// The redirect target of a sign-in in the system browser: listens on 127.0.0.1 at a port the system
// picks and takes exactly one redirect whose "state" matches. A redirect with another state is answered
// with an error page and ignored; once the right one has come the port is closed, so a second request
// is refused.
class LoopbackRedirectReceiver : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackRedirectReceiver(QString expectedState, QObject *parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port>"
    QString redirectUri() const;

    // The query of the accepted redirect (code, or error), or nothing when the limit passes or cancel fires.
    [[nodiscard]] QCoro::Task<std::optional<QUrlQuery>> wait(int limitMs, CancelToken cancel);

Q_SIGNALS:
    void finished();

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);
    void reply(QTcpSocket *socket, int status, const QString &text);
    void finish(std::optional<QUrlQuery> result);

    QTcpServer m_server;
    QString m_state;
    bool m_done = false;
    std::optional<QUrlQuery> m_result;
};

} // namespace norvel
