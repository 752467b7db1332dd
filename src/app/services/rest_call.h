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

    bool transportFailed() const { return status == 0; }
};

// Sends requests through the program's one network manager. Texts made here never contain the request
// address: Qt's own error strings do, and addresses could carry secrets.
class RestCall
{
public:
    // timeoutMs <= 0: no limit of its own. A fired cancel token aborts the request at once.
    [[nodiscard]] static QCoro::Task<RestReply> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                     CancelToken cancel = {}, int timeoutMs = 0);

    // A short description of a transport failure, without the address.
    static QString transportErrorText(const RestReply &reply);

    // An application/x-www-form-urlencoded body; every key and value fully percent-encoded ("+", "&" too).
    static QByteArray formBody(const QList<QPair<QString, QString>> &items);
};

} // namespace norvel
