#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace norvel {

class CloudAuth;
class CloudBackend;

// A failed upload; the text never holds a token or the request address.
class FileStorageException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Uploads to the cloud file storage of the default app (its bucket) as the signed-in user:
// POST {storageBaseUrl}/b/{bucket}/o?name={path} with the content type and the ID token.
class FileStorage
{
public:
    FileStorage(CloudAuth &auth, const CloudBackend &backend);

    // Throws FileStorageException when the file cannot be read, nobody is signed in or the service refuses.
    [[nodiscard]] QCoro::Task<void> uploadFile(QString localPath, QString storagePath, QString contentType);
    [[nodiscard]] QCoro::Task<void> uploadBytes(QByteArray data, QString storagePath, QString contentType);

private:
    CloudAuth &m_auth;
    const CloudBackend &m_backend;
};

} // namespace norvel
