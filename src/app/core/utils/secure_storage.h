#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace norvel {

// A failure of the keychain itself (not an absent key).
class SecureStoreException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Where the entries really live. read() answers nullopt for an absent key and throws SecureStoreException on failure.
class SecureStoreBackend
{
public:
    virtual ~SecureStoreBackend() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0; // absent keys are no error
};

// A read that tells a failed keychain apart from an absent key.
struct SecureRead
{
    std::optional<QString> value;
    bool failed = false;
};

// The program's only preference store. Never throws: failures are logged and answered neutrally.
class SafeSecureStorage
{
public:
    // A failed read answers nullopt, as an absent key does.
    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) const;
    // For decisions that must not take a failure for absence.
    [[nodiscard]] QCoro::Task<SecureRead> tryRead(QString key) const;
    // Writing nullopt removes the key.
    [[nodiscard]] QCoro::Task<void> write(QString key, std::optional<QString> value) const;
    // The same, answering false when the keychain refused it (logged as write() logs it).
    [[nodiscard]] QCoro::Task<bool> tryWrite(QString key, std::optional<QString> value) const;
    [[nodiscard]] QCoro::Task<void> remove(QString key) const;
    [[nodiscard]] QCoro::Task<void> deleteAll() const;
    // Removes everything except the device-level settings and the keys in alsoKeep.
    [[nodiscard]] QCoro::Task<void> wipeOnSignOut(QStringList alsoKeep = {}) const;
    // Removes again what a wipe could not remove and nothing has written since: what a previous account
    // left that the signed-in one did not set itself. Until then such a key reads as absent.
    [[nodiscard]] QCoro::Task<void> removeLeftOver() const;

    // Tests swap the backend; passing nullptr restores the keychain.
    static void setBackendForTesting(std::shared_ptr<SecureStoreBackend> backend);
    static std::shared_ptr<SecureStoreBackend> backend();

private:
    // Removes each key, going on past failures; the first failure is logged under the operation's name.
    [[nodiscard]] QCoro::Task<void> removeKeys(QStringList keys, QString operation) const;
};

// The one shared instance.
const SafeSecureStorage &secureStorage();

} // namespace norvel
