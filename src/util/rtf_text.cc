#include "util/rtf_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Word nests groups a dozen levels deep; the cap only keeps hostile input from
// growing the group stack without bound.
constexpr size_t kMaxGroupDepth = 1000;

// Numeric parameters saturate here, so a parameter of a thousand digits neither
// overflows nor takes any longer to read than to skip.
constexpr int64_t kMaxParameter = int64_t{1} << 40;

// Groups that hold no body text: tables, document properties, pictures and
// embedded objects, headers and footers, field instructions (the field result
// is the visible text), index entries and Word's XML and theme blobs. The
// groups that Word marks with \* are skipped without being named here.
constexpr std::string_view kSkippedDestinations[] = {"fonttbl",
                                                     "colortbl",
                                                     "stylesheet",
                                                     "info",
                                                     "pict",
                                                     "object",
                                                     "objdata",
                                                     "header",
                                                     "headerl",
                                                     "headerr",
                                                     "headerf",
                                                     "footer",
                                                     "footerl",
                                                     "footerr",
                                                     "footerf",
                                                     "footnote",
                                                     "fldinst",
                                                     "listtable",
                                                     "listoverridetable",
                                                     "rsidtbl",
                                                     "generator",
                                                     "themedata",
                                                     "colorschememapping",
                                                     "datastore",
                                                     "latentstyles",
                                                     "xmlnstbl",
                                                     "mmathPr",
                                                     "shppict",
                                                     "nonshppict",
                                                     "filetbl",
                                                     "revtbl",
                                                     "pgdsctbl",
                                                     "annotation",
                                                     "atnid",
                                                     "atnauthor",
                                                     "xe",
                                                     "tc",
                                                     "txe",
                                                     "template",
                                                     "userprops",
                                                     "docvar",
                                                     "private",
                                                     "shpinst",
                                                     "bkmkstart",
                                                     "bkmkend"};

struct ControlCharacter {
  std::string_view word;
  char16_t character;
};
constexpr ControlCharacter kCharacterWords[] = {
    {"emdash", u'\u2014'}, {"endash", u'\u2013'},    {"bullet", u'\u2022'},    {"lquote", u'\u2018'},
    {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"emspace", u' '},
    {"enspace", u' '},     {"qmspace", u' '}};

// Words that separate text; a reader that let them run together would join
// the last word of one paragraph or cell to the first of the next.
constexpr std::string_view kLineBreakWords[] = {"par", "line", "sect", "page", "column", "softline"};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <size_t N>
bool IsOneOf(std::string_view word, const std::string_view (&words)[N]) {
  return std::ranges::find(words, word) != std::end(words);
}

// Length of the UTF-8 sequence a lead byte starts; 1 for a byte that starts
// none, so a reader always moves on.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

struct GroupState {
  bool skipped = false;
  // Characters of the ANSI fallback that follow each \u (\ucN).
  int64_t fallbackLength = 1;
};

class RtfReader {
 public:
  RtfReader(std::string_view rtf, bool literalBytesAreUtf8) : in_(rtf), literalBytesAreUtf8_(literalBytesAreUtf8) {
    groups_.push_back(GroupState{});
  }

  std::string Read() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        OpenGroup();
        atGroupStart_ = true;
        continue;
      }
      // Line ends only wrap the source; they are neither text nor tokens.
      if (c == '\r' || c == '\n') {
        ++pos_;
        continue;
      }
      const bool atGroupStart = atGroupStart_;
      atGroupStart_ = false;
      if (c == '}') {
        ++pos_;
        CloseGroup();
      } else if (c == '\\') {
        ++pos_;
        ReadControl(atGroupStart);
      } else {
        ReadLiteral();
      }
    }
    FlushText();
    return std::move(out_);
  }

 private:
  bool Skipping() const { return excessDepth_ > 0 || groups_.back().skipped; }

  // The document group itself sits above the base state; a destination word
  // there would hide the whole document, so only groups inside it are skipped.
  bool InsideDocument() const { return groups_.size() > 2; }

  void OpenGroup() {
    fallbackToSkip_ = 0;
    if (excessDepth_ > 0 || groups_.size() >= kMaxGroupDepth) {
      ++excessDepth_;
    } else {
      groups_.push_back(groups_.back());
    }
  }

  void CloseGroup() {
    fallbackToSkip_ = 0;
    if (excessDepth_ > 0) {
      --excessDepth_;
    } else if (groups_.size() > 1) {
      groups_.pop_back();
    }
    // A "}" without its "{" is a writer's slip; the text after it still counts.
  }

  // One character of the ANSI fallback after \u is due: it is dropped.
  bool ConsumedAsFallback() {
    if (fallbackToSkip_ == 0) return false;
    --fallbackToSkip_;
    return true;
  }

  void ReadLiteral() {
    const auto byte = static_cast<unsigned char>(in_[pos_]);
    size_t length = 1;
    if (byte >= 0x80 && literalBytesAreUtf8_) {
      length = std::min(Utf8SequenceLength(byte), in_.size() - pos_);
    }
    const std::string_view bytes = in_.substr(pos_, length);
    pos_ += length;
    if (ConsumedAsFallback() || Skipping()) return;
    if (length > 1 && IsValidUtf8(bytes)) {
      AppendUtf8(bytes);
    } else if (length > 1) {
      for (const char b : bytes) AppendCodePageByte(static_cast<unsigned char>(b));
    } else if (byte == '\t') {
      AppendUtf16Unit(u'\t');
    } else if (byte >= 0x20) {
      AppendCodePageByte(byte);
    }
  }

  void ReadControl(bool atGroupStart) {
    if (pos_ >= in_.size()) return;  // a backslash at the very end
    const char c = in_[pos_];
    if (IsLetter(c)) {
      ReadControlWord();
      return;
    }
    ++pos_;
    switch (c) {
      case '\'':
        ReadHexEscape();
        return;
      case '*':
        if (atGroupStart && InsideDocument()) groups_.back().skipped = true;
        return;
      case '\r':
      case '\n':
        // A backslash before a line end is an old way of writing \par.
        Break('\n');
        return;
      case '\\':
      case '{':
      case '}':
        Character(static_cast<unsigned char>(c));
        return;
      case '~':
        Character(' ');
        return;
      case '_':
        Character('-');
        return;
      case '-':
        ConsumedAsFallback();  // an optional hyphen shows nothing, yet stands for a character
        return;
      default:
        return;  // \: \| and symbols no writer uses carry no text
    }
  }

  void ReadHexEscape() {
    int value = 0;
    int digits = 0;
    while (digits < 2 && pos_ < in_.size() && HexDigitValue(in_[pos_])) {
      value = value * 16 + *HexDigitValue(in_[pos_]);
      ++digits;
      ++pos_;
    }
    // A cut-off escape carries no byte; what follows it is read as usual.
    if (digits == 2) Character(static_cast<unsigned char>(value));
  }

  void ReadControlWord() {
    const size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    bool negative = false;
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    const bool hasParameter = pos_ < in_.size() && IsDigit(in_[pos_]);
    int64_t parameter = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      parameter = std::min(parameter * 10 + (in_[pos_] - '0'), kMaxParameter);
      ++pos_;
    }
    if (negative) parameter = -parameter;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    ControlWord(word, hasParameter, parameter);
  }

  void ControlWord(std::string_view word, bool hasParameter, int64_t parameter) {
    if (word == "bin") {
      // Raw bytes follow; any of them may look like a brace or a backslash.
      fallbackToSkip_ = 0;
      const auto count = static_cast<uint64_t>(std::max<int64_t>(parameter, 0));
      pos_ += static_cast<size_t>(std::min<uint64_t>(count, in_.size() - pos_));
      return;
    }
    if (word == "u") {
      fallbackToSkip_ = 0;
      // A value outside 16 bits is no character; its fallback then stands in.
      if (!hasParameter || parameter < -32768 || parameter > 65535) return;
      if (!Skipping()) AppendUtf16Unit(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
      fallbackToSkip_ = groups_.back().fallbackLength;
      return;
    }
    if (word == "uc") {
      if (hasParameter) groups_.back().fallbackLength = std::max<int64_t>(parameter, 0);
      return;
    }
    if (IsOneOf(word, kLineBreakWords) || word == "row") {
      Break('\n');
      return;
    }
    if (word == "cell" || word == "nestcell") {
      Break('\t');
      return;
    }
    if (word == "tab") {
      fallbackToSkip_ = 0;
      if (!Skipping()) AppendUtf16Unit(u'\t');
      return;
    }
    for (const ControlCharacter& entry : kCharacterWords) {
      if (word == entry.word) {
        if (!ConsumedAsFallback() && !Skipping()) AppendUtf16Unit(entry.character);
        return;
      }
    }
    if (InsideDocument() && IsOneOf(word, kSkippedDestinations)) groups_.back().skipped = true;
    // Formatting words change nothing in the text.
  }

  // A character in the document's code page, from an escape or a control symbol.
  void Character(unsigned char byte) {
    if (ConsumedAsFallback() || Skipping()) return;
    AppendCodePageByte(byte);
  }

  // Breaks wait until text follows: a row's end replaces its last cell's
  // separator, and the breaks after the last text are never written.
  void Break(char separator) {
    fallbackToSkip_ = 0;
    if (Skipping()) return;
    FlushText();
    if (separator == '\n' && !pendingBreaks_.empty() && pendingBreaks_.back() == '\t') pendingBreaks_.pop_back();
    pendingBreaks_.push_back(separator);
  }

  void BeginText() {
    if (pendingBreaks_.empty()) return;
    out_ += pendingBreaks_;
    pendingBreaks_.clear();
  }

  void AppendCodePageByte(unsigned char byte) {
    if (!HandledAsControlCharacter(byte)) {
      FlushUtf16();
      BeginText();
      codePageBytes_.push_back(static_cast<char>(byte));
    }
  }

  // Units are gathered so that the two halves of a surrogate pair, written as
  // two \u words with a fallback between them, become one character.
  void AppendUtf16Unit(char16_t unit) {
    if (!HandledAsControlCharacter(unit)) {
      FlushCodePageBytes();
      BeginText();
      utf16Units_.push_back(static_cast<char>(unit & 0xFF));
      utf16Units_.push_back(static_cast<char>(unit >> 8));
    }
  }

  void AppendUtf8(std::string_view bytes) {
    FlushText();
    BeginText();
    out_ += bytes;
  }

  // Control characters written as escapes: tab and line ends keep words
  // apart, the rest (NUL above all) are not text.
  bool HandledAsControlCharacter(char16_t code) {
    if (code >= 0x20) return false;
    if (code == '\t') {
      FlushText();
      BeginText();
      out_.push_back('\t');
    } else if (code == '\n' || code == '\r') {
      Break('\n');
    }
    return true;
  }

  void FlushCodePageBytes() {
    if (codePageBytes_.empty()) return;
    out_ += Cp1252ToUtf8(codePageBytes_);
    codePageBytes_.clear();
  }

  void FlushUtf16() {
    if (utf16Units_.empty()) return;
    out_ += Utf16LeToUtf8(utf16Units_);  // an unpaired surrogate becomes U+FFFD
    utf16Units_.clear();
  }

  void FlushText() {
    FlushCodePageBytes();
    FlushUtf16();
  }

  std::string_view in_;
  size_t pos_ = 0;
  const bool literalBytesAreUtf8_;
  std::vector<GroupState> groups_;
  size_t excessDepth_ = 0;  // open groups beyond kMaxGroupDepth; their text is dropped
  bool atGroupStart_ = false;
  int64_t fallbackToSkip_ = 0;
  std::string out_;
  std::string pendingBreaks_;
  std::string codePageBytes_;
  std::string utf16Units_;
};

// Blanks and a UTF-8 byte order mark before the document are not part of it.
std::string_view StripLead(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  return text;
}

}  // namespace

std::string RtfToPlainText(std::string_view rtf) {
  const std::string_view document = StripLead(rtf);
  if (!document.starts_with("{\\rtf")) return ExternalTextToUtf8(rtf);
  return RtfReader(document, IsValidUtf8(document)).Read();
}

}  // namespace vardbro
