#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

// The kind of a history entry's content. Stored as the text of its name.
enum class ClipboardItemType { text, rtf, image, file, pdf };

namespace ClipboardItemTypes {

// Every kind, in declaration order.
inline constexpr std::array<ClipboardItemType, 5> all = {
    ClipboardItemType::text, ClipboardItemType::rtf, ClipboardItemType::image,
    ClipboardItemType::file, ClipboardItemType::pdf};

// The stored text of a kind.
QString rawValue(ClipboardItemType type);

// The kind whose stored text is exactly `raw` (case-sensitive, no trimming), or none.
std::optional<ClipboardItemType> fromRawValue(const QString& raw);

} // namespace ClipboardItemTypes

inline size_t qHash(ClipboardItemType type, size_t seed = 0) noexcept {
    return qHash(ClipboardItemTypes::rawValue(type), seed);
}
