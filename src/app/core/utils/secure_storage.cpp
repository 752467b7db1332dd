/*
 * Wraps a replaceable backend, by default a keychain backend made on first use, so callers never
 * see its exceptions: each failure is logged and answered with absence, false or nothing. Beside
 * the backend it keeps a process-wide set of keys that a bulk removal failed on. Reads treat those
 * keys as absent without asking the backend, and a later successful write or removal of the key,
 * or removeLeftOver(), clears them again.
 */
#include "core/utils/secure_storage.h"

#include "core/utils/keychain_backend.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"

#include <QList>
#include <QPair>
#include <QSet>

namespace norvel {

namespace {

std::shared_ptr<SecureStoreBackend> &backendRef()
{
    static std::shared_ptr<SecureStoreBackend> b;
    return b;
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Keys a wipe could not remove: they read as absent, so a previous account's value serves nobody, until
// a write or a removal of the key takes it off. The records of whose notes the device holds are no
// account's settings and are not hidden.
QSet<QString> &leftOver()
{
    static QSet<QString> keys;
    return keys;
}

} // namespace

std::shared_ptr<SecureStoreBackend> SafeSecureStorage::backend()
{
    auto &b = backendRef();
    if (!b)
        b = std::make_shared<KeychainBackend>(KeychainBackend::defaultServiceName());
    return b;
}

void SafeSecureStorage::setBackendForTesting(std::shared_ptr<SecureStoreBackend> b)
{
    backendRef() = std::move(b);
    // The set named keys of the previous backend; kept, it would hide keys of the new one.
    leftOver().clear();
}

QCoro::Task<std::optional<QString>> SafeSecureStorage::read(QString key) const
{
    const SecureRead r = co_await tryRead(key);
    co_return r.value;
}

QCoro::Task<SecureRead> SafeSecureStorage::tryRead(QString key) const
{
    // Each operation copies the pointer once and holds it to its end, so a backend swapped while
    // this task is suspended stays alive for it.
    auto b = backend();
    SecureRead out;
    // A left-over key answers value none with failed false, exactly as a truly absent key, and the
    // backend is not asked.
    if (leftOver().contains(key))
        co_return out;
    try {
        out.value = co_await b->read(key);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[secureStorage] read(") + key + QStringLiteral(") failed: ") + errorText(e));
        out.failed = true;
    }
    co_return out;
}

QCoro::Task<void> SafeSecureStorage::write(QString key, std::optional<QString> value) const
{
    co_await tryWrite(std::move(key), std::move(value));
}

QCoro::Task<bool> SafeSecureStorage::tryWrite(QString key, std::optional<QString> value) const
{
    auto b = backend();
    if (!value) {
        try {
            co_await b->remove(key);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[secureStorage] delete(") + key + QStringLiteral(") failed: ") + errorText(e));
            co_return false;
        }
        // Only success lifts the hiding, so the key reads normally again; a failure leaves the set
        // as it was.
        leftOver().remove(key);
        co_return true;
    }
    try {
        co_await b->write(key, *value);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[secureStorage] write(") + key + QStringLiteral(") failed: ") + errorText(e));
        co_return false;
    }
    leftOver().remove(key);
    co_return true;
}

QCoro::Task<void> SafeSecureStorage::remove(QString key) const
{
    co_await tryWrite(std::move(key), std::nullopt);
}

QCoro::Task<void> SafeSecureStorage::removeKeys(QStringList keys, QString operation) const
{
    auto b = backend();
    QString firstError;
    for (const QString &key : keys) {
        try {
            co_await b->remove(key);
            leftOver().remove(key);
        } catch (const std::exception &e) {
            // Example: of three keys only the second fails, so that one is hidden (unless it is an
            // account record) and its message is logged once after the loop; a later failure would
            // be hidden too but not logged.
            if (!PrefKeys::accountRecords().contains(key))
                leftOver().insert(key);
            if (firstError.isEmpty())
                firstError = errorText(e);
        }
    }
    if (!firstError.isEmpty())
        logLine(QStringLiteral("[secureStorage] ") + operation + QStringLiteral(" failed: ") + firstError);
}

QCoro::Task<void> SafeSecureStorage::deleteAll() const
{
    return removeKeys(PrefKeys::all(), QStringLiteral("deleteAll"));
}

QCoro::Task<void> SafeSecureStorage::wipeOnSignOut(QStringList alsoKeep) const
{
    // Only the keys outside the keep-list are removed, so a crash half-way never loses a device setting.
    const QStringList &keep = PrefKeys::deviceLevel();
    QStringList keys;
    for (const QString &key : PrefKeys::all())
        if (!keep.contains(key) && !alsoKeep.contains(key))
            keys.append(key);
    return removeKeys(keys, QStringLiteral("wipeOnSignOut"));
}

QCoro::Task<void> SafeSecureStorage::removeLeftOver() const
{
    // values() is a copy taken before the loop, so removeKeys may change the set while it runs; a
    // key that fails again is put back.
    return removeKeys(leftOver().values(), QStringLiteral("removeLeftOver"));
}

const SafeSecureStorage &secureStorage()
{
    static const SafeSecureStorage instance;
    return instance;
}

} // namespace norvel
