#pragma once

#include "core/utils/provider_container.h"
#include "services/cloud_auth.h"
#include "services/cloud_backend.h"
#include "services/document_store.h"
#include "services/file_storage.h"

#include <memory>

namespace norvel {

// The cloud clients of the default app. The container owns them; the store and the file storage follow
// the auth service and the backend app, which are built first and so disposed last.
//
//   DocumentStore &store = c.read(documentStoreProvider);
//   co_await store.merge(DocumentStore::documentPath({"users", uid, "notes", id}), fields);
//   co_await store.runTransaction([&](DocumentTransaction &tx) -> QCoro::Task<void> { ... });
//   co_await c.read(fileStorageProvider).uploadFile(path, "user-logs/" + uid + "/x.log", "application/x-ndjson");
inline const Provider<CloudBackend> cloudBackendProvider{
    "cloudBackendProvider", [](ProviderContainer &) { return std::make_shared<CloudBackend>(); }};
inline const Provider<CloudAuth> cloudAuthProvider{"cloudAuthProvider",
                                                   [](ProviderContainer &) { return std::make_shared<CloudAuth>(); }};
inline const Provider<DocumentStore> documentStoreProvider{
    "documentStoreProvider", [](ProviderContainer &c) {
        return std::make_shared<DocumentStore>(c.read(cloudAuthProvider), c.read(cloudBackendProvider));
    }};
inline const Provider<FileStorage> fileStorageProvider{"fileStorageProvider", [](ProviderContainer &c) {
                                                           return std::make_shared<FileStorage>(
                                                               c.read(cloudAuthProvider), c.read(cloudBackendProvider));
                                                       }};

} // namespace norvel
