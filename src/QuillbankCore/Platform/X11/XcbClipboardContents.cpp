#include "XcbClipboardContents.h"

#include "Platform/ClipboardFileList.h"
#include "Platform/ClipboardText.h"
#include "Platform/PasteboardType.h"

#include <cstring>

namespace {

// The names under which programs offer UTF-8 text, most specific first; then the Latin-1 one.
const QList<QByteArray> utf8TextTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"};
const QByteArray latin1TextTarget = "STRING";
// Its encoding is told by the type of the answer.
const QByteArray anyTextTarget = "TEXT";

} // namespace

bool XcbClipboardContents::isFailure(XcbSelectionRequester::Conversion::Status status) {
    using Status = XcbSelectionRequester::Conversion::Status;
    return status != Status::converted && status != Status::refused;
}

void XcbClipboardContents::fail(XcbSelectionRequester::Conversion::Status status) {
    m_failed = true;
    m_failure = status;
}

XcbClipboardContents::XcbClipboardContents(XcbSelectionRequester& requester,
                                           std::chrono::milliseconds timeout)
    : m_requester(requester)
    , m_timeout(timeout) {}

const QHash<QByteArray, xcb_atom_t>& XcbClipboardContents::offeredTargets() {
    if (m_offered)
        return *m_offered;
    m_offered.emplace();
    const XcbSelectionRequester::Conversion conversion =
        m_requester.convert(m_requester.atom("TARGETS"), m_timeout);
    if (isFailure(conversion.status)) {
        fail(conversion.status);
        return *m_offered;
    }
    if (conversion.status != XcbSelectionRequester::Conversion::Status::converted ||
        conversion.format != 32)
        return *m_offered;
    QList<xcb_atom_t> atoms(conversion.bytes.size() / qsizetype(sizeof(xcb_atom_t)));
    std::memcpy(atoms.data(), conversion.bytes.constData(),
                size_t(atoms.size()) * sizeof(xcb_atom_t));
    const QList<QByteArray> names = m_requester.atomNames(atoms);
    for (qsizetype i = 0; i < atoms.size(); ++i) {
        if (!names[i].isEmpty())
            m_offered->insert(names[i], atoms[i]);
    }
    return *m_offered;
}

std::optional<XcbClipboardContents::Representation>
XcbClipboardContents::fetch(const QList<QByteArray>& targets) {
    for (const QByteArray& name : targets) {
        const xcb_atom_t target = offeredTargets().value(name, XCB_ATOM_NONE);
        if (m_failed)
            return std::nullopt;
        if (target == XCB_ATOM_NONE)
            continue;
        XcbSelectionRequester::Conversion conversion = m_requester.convert(target, m_timeout);
        switch (conversion.status) {
        case XcbSelectionRequester::Conversion::Status::converted:
            return Representation{std::move(conversion.bytes), conversion.type};
        case XcbSelectionRequester::Conversion::Status::refused:
            continue;
        case XcbSelectionRequester::Conversion::Status::unanswered:
        case XcbSelectionRequester::Conversion::Status::tooLarge:
        case XcbSelectionRequester::Conversion::Status::tooSlow:
            fail(conversion.status);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QList<QUrl> XcbClipboardContents::fileURLs() {
    if (const auto list = fetch({PasteboardType::fileURLs.toUtf8()}))
        return ClipboardFileList::fromUriList(list->bytes);
    // Some file managers offer only their own form.
    if (const auto copied = fetch({PasteboardType::gnomeCopiedFiles.toUtf8()}))
        return ClipboardFileList::fromCopiedFiles(copied->bytes);
    return {};
}

std::optional<QByteArray> XcbClipboardContents::string() {
    if (auto text = fetch(utf8TextTargets))
        return ClipboardText::fromUtf8(std::move(text->bytes));
    if (const auto text = fetch({latin1TextTarget}))
        return ClipboardText::fromLatin1(text->bytes);
    if (auto text = fetch({anyTextTarget})) {
        if (text->type == m_requester.atom(utf8TextTargets.first()))
            return ClipboardText::fromUtf8(std::move(text->bytes));
        return ClipboardText::fromLatin1(text->bytes);
    }
    return std::nullopt;
}

std::optional<QByteArray> XcbClipboardContents::data(const QString& type) {
    if (auto representation = fetch(PasteboardType::namesOf(type)))
        return std::move(representation->bytes);
    return std::nullopt;
}
