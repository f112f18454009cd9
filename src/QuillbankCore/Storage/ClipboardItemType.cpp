#include "ClipboardItemType.h"

namespace ClipboardItemTypes {

QString rawValue(ClipboardItemType type) {
    switch (type) {
    case ClipboardItemType::text:
        return QStringLiteral("text");
    case ClipboardItemType::rtf:
        return QStringLiteral("rtf");
    case ClipboardItemType::image:
        return QStringLiteral("image");
    case ClipboardItemType::file:
        return QStringLiteral("file");
    case ClipboardItemType::pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

std::optional<ClipboardItemType> fromRawValue(const QString& raw) {
    for (ClipboardItemType type : all) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

} // namespace ClipboardItemTypes
