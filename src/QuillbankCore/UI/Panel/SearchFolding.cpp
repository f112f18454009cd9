#include "SearchFolding.h"

#include <QChar>

namespace {

enum class Shape { folded, asciiWithCapitals, other };

Shape shapeOf(const QString& text) {
    Shape shape = Shape::folded;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return Shape::other;
        if (u >= u'A' && u <= u'Z')
            shape = Shape::asciiWithCapitals;
    }
    return shape;
}

} // namespace

QString SearchFolding::fold(const QString& text) {
    // Most clipboard text is ASCII: skip the Unicode tables for it.
    switch (shapeOf(text)) {
    case Shape::folded:
        return text;
    case Shape::asciiWithCapitals:
        return text.toLower();
    case Shape::other:
        break;
    }

    // Decomposing again after case folding catches the letters whose folded form carries a
    // mark of its own (U+0130 folds to "i" with a combining dot).
    const QString decomposed = text.normalized(QString::NormalizationForm_D)
                                   .toCaseFolded()
                                   .normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    const qsizetype length = decomposed.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = decomposed.at(i);
        char32_t codePoint = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < length && decomposed.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            units = 2;
        }
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            folded.append(decomposed.constData() + i, units);
        i += units - 1;
    }
    return folded;
}
