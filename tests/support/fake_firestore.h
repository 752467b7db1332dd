#pragma once

#include "fake_http_server.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace norvel::test {

// An in-memory document store speaking the REST form (GET a document, PATCH with an update mask) on
// 127.0.0.1. Documents are kept in their typed form, keyed by their path ("users/u1/usage/2026-03").
class FakeFirestore
{
public:
    explicit FakeFirestore(QString projectId = QStringLiteral("norvelo-app"));

    // The base address to put in NORVEL_FIRESTORE_BASE_URL.
    QString baseUrl() const { return m_server.baseUrl(); }
    FakeHttpServer &server() { return m_server; }

    // Requests must carry "Authorization: Bearer <token>"; others are answered 401 UNAUTHENTICATED.
    QString expectedToken = QStringLiteral("IDTOKEN");
    // Answer every request with this status and a matching error body (0: behave normally).
    int failStatus = 0;
    // Delay every answer by this long.
    int delayMs = 0;

    QMap<QString, QJsonObject> documents; // path -> typed "fields"
    QStringList lastUpdateMask;

    void putPlain(const QString &path, const QVariantMap &fields);
    QVariantMap plain(const QString &path) const;

private:
    HttpResponse handle(const HttpRequest &req);
    FakeHttpServer m_server;
    QString m_prefix;
};

} // namespace norvel::test
