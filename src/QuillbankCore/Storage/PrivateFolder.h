#pragma once

#include <QString>

// A folder of the program's own that holds what the user copied.
class PrivateFolder final {
public:
    PrivateFolder() = delete;

    // Creates the missing parent folders as usual and the folder itself readable by its owner
    // alone (0700). An existing folder is kept as it is. Throws FileError.
    static void create(const QString& path);
};
