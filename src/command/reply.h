#pragma once

#include <string>
#include <string_view>

namespace vardbro {

// The outcome of one command as the client will read it: "OK:" followed by
// data, "ERROR: " followed by the reason, a notice for the operator that is
// neither (the certificate reminder), or no reply line at all (a handler that
// writes none). Handlers build and inspect this value; the wire text is
// made from it in one place (WireText), so nobody searches a reply line for
// "ERROR:" to learn whether a command failed.
class Reply {
 public:
  // "OK:" + data (data keeps its own leading blank where a command has one).
  static Reply Ok(std::string data = {}) { return Reply(Kind::Ok, std::move(data)); }
  // "ERROR: " + reason.
  static Reply Error(std::string reason) { return Reply(Kind::Error, std::move(reason)); }
  // The text alone, without a prefix: the client shows it and does not take
  // it for a success.
  static Reply Notice(std::string text) { return Reply(Kind::Notice, std::move(text)); }
  // No reply line.
  static Reply None() { return Reply(Kind::None, {}); }
  // A refusal that a lower layer wrote as a whole reply line ("ERROR: " +
  // reason; a text without the prefix is the reason itself).
  static Reply ErrorLine(std::string_view line);

  bool Failed() const { return kind_ == Kind::Error; }

  // The text after the prefix: the data of an OK reply, the reason of an
  // error, the whole notice.
  const std::string& Text() const { return text_; }
  // Appends to that text.
  Reply& Append(std::string_view more) {
    text_ += more;
    return *this;
  }

  // The reply line as it goes to the client.
  std::string WireText() const;

  bool operator==(const Reply&) const = default;

 private:
  enum class Kind { None, Ok, Error, Notice };
  Reply(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

}  // namespace vardbro
