#pragma once

#include "Storage/BlobStore.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"

#include <QTemporaryDir>

#include <memory>

// A real store on a database file and a blob folder in a temporary folder of its own.
struct TempHistoryStore {
    QTemporaryDir folder;
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(
        std::make_unique<DatabaseManager>(folder.filePath("quillbank.sqlite")),
        std::make_unique<BlobStore>(folder.filePath("blobs")));
};
