#pragma once

#include <string>
#include <string_view>

// Journal notes and remarks in the practice database are stored as RTF, written
// by whatever word processor the clinic used (WordPad, Word, a Delphi
// TRichEdit, LibreOffice). Everything that leaves the program as text needs the
// words only, so this reads the body text and drops formatting, tables of
// fonts and styles, pictures and other embedded data.
namespace vardbro {

// Plain text (UTF-8) of an RTF document as a word processor stores it; text
// that does not start with "{\rtf" (after blanks or a UTF-8 byte order mark) is
// returned as it stands, converted to UTF-8 when it is not valid UTF-8
// (Windows-1252). Never throws on malformed input.
//
// Paragraph, line, section and page breaks and table rows become "\n", tabs and
// the boundaries between table cells "\t"; the breaks after the last text are
// left out, so a document ending in \par has no trailing "\n". Every code page
// is read as Windows-1252, the one Swedish Windows writes; literal non-ASCII
// bytes count as UTF-8 when the whole document is valid UTF-8 (text a database
// driver has already converted). Groups nested deeper than a word processor
// ever writes are dropped whole.
std::string RtfToPlainText(std::string_view rtf);

}  // namespace vardbro
