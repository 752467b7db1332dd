#pragma once

#include "core/utils/cancel_token.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

namespace norvel {

// The outcome of one HTTP exchange with a cloud service.
struct RestReply
{
    int status = 0; // 0 when no HTTP answer arrived
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool cancelled = false; // the caller's cancel token fired
    bool timedOut = false; // the call's own time limit passed
    bool tooLarge = false; // the answer passed maxReplyBytes and was dropped
    qint64 maxReplyBytes = 0;

    // Also true for an answer that did not arrive whole (connection lost mid-body, too large): its status
    // is then 0, so no caller reads a cut body as a success.
    bool transportFailed() const { return status == 0; }
};

// Sends requests through the program's one network manager. Texts made here never contain the request
// address: Qt's own error strings do, and addresses could carry secrets.
class RestCall
{
public:
    // Cap of an answer's body unless the call names its own: service replies of a few fields.
    static constexpr qint64 defaultMaxReplyBytes = 1024 * 1024;

    // timeoutMs <= 0: no limit of its own. A fired cancel token aborts the request at once. An answer
    // announced or growing past maxReplyBytes is aborted as soon as that is known, so it is never held whole.
    [[nodiscard]] static QCoro::Task<RestReply> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                     CancelToken cancel = {}, int timeoutMs = 0,
                                                     qint64 maxReplyBytes = defaultMaxReplyBytes);

    // A short description of a transport failure, without the address.
    static QString transportErrorText(const RestReply &reply);

    // An application/x-www-form-urlencoded body; every key and value fully percent-encoded ("+", "&" too).
    static QByteArray formBody(const QList<QPair<QString, QString>> &items);
};

} // namespace norvel
