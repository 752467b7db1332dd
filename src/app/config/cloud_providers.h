#pragma once

#include "core/utils/provider_container.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"
#include "services/file_storage.h"

#include <memory>

namespace norvel {

// The cloud clients of the default app. Each is one process-wide instance; the container hands it out
// without owning it.
//
//   DocumentStore &store = c.read(documentStoreProvider);
//   co_await store.merge(DocumentStore::documentPath({"users", uid, "notes", id}), fields);
//   co_await store.runTransaction([&](DocumentTransaction &tx) -> QCoro::Task<void> { ... });
//   co_await c.read(fileStorageProvider).uploadFile(path, "user-logs/" + uid + "/x.log", "application/x-ndjson");
template<class T>
std::shared_ptr<T> unowned(T &instance)
{
    return std::shared_ptr<T>(&instance, [](T *) {});
}

inline const Provider<CloudAuth> cloudAuthProvider{"cloudAuthProvider",
                                                   [](ProviderContainer &) { return unowned(CloudAuth::instance()); }};
inline const Provider<DocumentStore> documentStoreProvider{
    "documentStoreProvider", [](ProviderContainer &) { return unowned(DocumentStore::instance()); }};
inline const Provider<FileStorage> fileStorageProvider{
    "fileStorageProvider", [](ProviderContainer &) { return unowned(FileStorage::instance()); }};

} // namespace norvel
