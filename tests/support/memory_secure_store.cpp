/*
 * Keeps keychain entries in a QMap and lets tests add a delay and failures; every call waits
 * delayMs first, then checks failAll. The guard installs a fresh store as the secure storage
 * backend and removes it on destruction.
 */
#include "memory_secure_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace norvel::test {

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (failAll)
        throw SecureStoreException("keychain unavailable");
    // An empty failReadKeys matches any key. A negative failReads is never decremented, so -1
    // fails every read.
    if (failReads != 0 && (failReadKeys.isEmpty() || failReadKeys.contains(key))) {
        if (failReads > 0)
            --failReads;
        throw SecureStoreException("keychain read failed");
    }
    auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    // Recorded before the delay and failure checks, so written lists failed attempts too.
    written.append(key);
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (failAll)
        throw SecureStoreException("keychain unavailable");
    entries.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    removed.append(key);
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (failAll)
        throw SecureStoreException("keychain unavailable");
    entries.remove(key);
    co_return;
}

MemorySecureStoreGuard::MemorySecureStoreGuard() : store(std::make_shared<MemorySecureStore>())
{
    SafeSecureStorage::setBackendForTesting(store);
}

MemorySecureStoreGuard::~MemorySecureStoreGuard()
{
    SafeSecureStorage::setBackendForTesting(nullptr);
}

} // namespace norvel::test
