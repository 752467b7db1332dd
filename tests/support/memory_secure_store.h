#pragma once

#include "core/utils/secure_storage.h"

#include <QMap>
#include <QStringList>

namespace norvel::test {

// In-memory keychain for tests; can be told to fail every request.
class MemorySecureStore : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    QMap<QString, QString> entries;
    bool failAll = false;
    // The next n reads fail (-1: every read), of these keys only when given; writes still work.
    int failReads = 0;
    QStringList failReadKeys;
    int delayMs = 0; // answer after this long, like a real keychain round trip
    QStringList written; // every key a write was asked for, in order
    QStringList removed; // every key a remove was asked for, in order
};

// Installs a fresh in-memory store for the lifetime of the guard.
class MemorySecureStoreGuard
{
public:
    MemorySecureStoreGuard();
    ~MemorySecureStoreGuard();
    std::shared_ptr<MemorySecureStore> store;
};

} // namespace norvel::test
