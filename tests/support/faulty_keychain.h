#pragma once

#include "core/utils/notifier.h"
#include "core/utils/secure_storage.h"

#include <QStringList>

#include <memory>

namespace norvel::test {

// The desktop's real keychain (Secret Service) under a service name of this test process, whose writes and
// deletes of chosen keys can be made to fail as a keychain that refuses changes does. Installed as the
// preference store for its lifetime; its entries are removed at the end.
class FaultyKeychain : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // The next n writes or deletes of these keys fail (-1: every one until set back to 0).
    int failChanges = 0;
    QStringList failChangeKeys;
    // Reads of these keys fail as a keyring that does not answer in time does.
    QStringList failReadKeys;
    // Reads, writes and deletes of these keys wait for release(), as behind a locked keyring's prompt;
    // they then go to the keychain in the order they were asked.
    QStringList holdKeys;
    void release();
    // Calls asked and not yet answered.
    int pending = 0;

    std::shared_ptr<SecureStoreBackend> real;

private:
    void maybeFail(const QString &key);
    [[nodiscard]] QCoro::Task<void> waitIfHeld(QString key);

    NotifierBase m_released;
};

class FaultyKeychainGuard
{
public:
    FaultyKeychainGuard();
    ~FaultyKeychainGuard();
    std::shared_ptr<FaultyKeychain> keychain;
};

} // namespace norvel::test
