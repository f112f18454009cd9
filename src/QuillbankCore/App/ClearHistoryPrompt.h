#pragma once

#include <QtGlobal>

#include <functional>

class QMessageBox;

// The one question before the whole history goes: "Remove all N entries?", with Remove and
// Cancel. It does not block: `confirmed` runs once Remove is chosen; the box deletes itself when
// it closes.
class ClearHistoryPrompt final {
public:
    ClearHistoryPrompt() = delete;

    static QMessageBox* open(qint64 entryCount, std::function<void()> confirmed);
};
