#pragma once

#include "core/utils/secure_storage.h"

namespace norvel {

// Entries in the platform keychain (Secret Service on Linux), one service name, never a plaintext fallback.
class KeychainBackend : public SecureStoreBackend
{
public:
    explicit KeychainBackend(QString service);
    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    // "Norvel", or NORVEL_KEYCHAIN_SERVICE (tests keep their entries apart).
    static QString defaultServiceName();

private:
    QString m_service;
};

} // namespace norvel
