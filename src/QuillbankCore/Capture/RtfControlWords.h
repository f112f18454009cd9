#pragma once

#include <string_view>

// What a control word means to a reader that wants only the document's characters. Words that
// only format (bold, indents, colours, ...) are Ignored.
enum class RtfWordKind : unsigned char {
    Ignored,
    Character,          // a fixed character: \tab, \emdash, \lquote, \par (a line break), ...
    TableCell,          // \cell, \nestcell
    TableRowEnd,        // \row
    Unicode,            // \uN
    UnicodeSkip,        // \ucN
    Font,               // \fN
    FontCharset,        // \fcharsetN
    FontCodePage,       // \cpgN
    Plain,              // \plain: back to the default font
    DefaultFont,        // \deffN
    DocumentCharset,    // \ansi \mac \pc \pca: the document's code page
    DocumentCodePage,   // \ansicpgN
    Binary,             // \binN
    FontTable,          // \fonttbl
    SkippedDestination, // a group without text: \colortbl, \info, \pict, \header, ...
    AlternativeWrapper, // \object, \upr: a group whose text stands in an inner group
    AlternativeText,    // \result, \ud: that inner group
};

struct RtfWord {
    RtfWordKind kind = RtfWordKind::Ignored;
    // The character of a Character word; the code page of a DocumentCharset word.
    char16_t value = 0;
};

// The table of the control words that matter for plain text.
class RtfControlWords final {
public:
    RtfControlWords() = delete;

    static RtfWord lookup(std::string_view word);
};
