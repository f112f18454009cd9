#pragma once

#include "Platform/PasteboardContents.h"
#include "XcbSelectionRequester.h"

#include <QHash>

#include <chrono>

// One content of the clipboard as its owner offers it: its TARGETS list, asked for once, then
// each representation by the X target names that programs use for it. Once the owner leaves a
// request unanswered, every read gives nothing at once.
class XcbClipboardContents final : public PasteboardContents {
public:
    XcbClipboardContents(XcbSelectionRequester& requester, std::chrono::milliseconds timeout);

    QList<QUrl> fileURLs() override;
    std::optional<QByteArray> string() override;
    std::optional<QByteArray> data(const QString& type) override;

    // Whether a request went unanswered: what was read is not the whole content.
    bool failed() const { return m_failed; }
    // How the first failed request ended.
    XcbSelectionRequester::Conversion::Status failure() const { return m_failure; }

private:
    struct Representation {
        QByteArray bytes;
        xcb_atom_t type;
    };
    // The first of the targets that the owner offers and converts; none when it converts none.
    std::optional<Representation> fetch(const QList<QByteArray>& targets);
    const QHash<QByteArray, xcb_atom_t>& offeredTargets();
    static bool isFailure(XcbSelectionRequester::Conversion::Status status);
    void fail(XcbSelectionRequester::Conversion::Status status);

    XcbSelectionRequester& m_requester;
    std::chrono::milliseconds m_timeout;
    std::optional<QHash<QByteArray, xcb_atom_t>> m_offered;
    bool m_failed = false;
    XcbSelectionRequester::Conversion::Status m_failure =
        XcbSelectionRequester::Conversion::Status::unanswered;
};
