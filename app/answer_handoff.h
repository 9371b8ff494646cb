#pragma once
// How a command's answer reaches the page. Small answers go back as the
// reply to the page's message. A large one (a sign-in at a large church is
// tens of megabytes) is kept here and the reply only names an address of the
// private scheme where the page reads it once with fetch(): a reply is built
// as a JavaScript string in this process and copied again to send it, and the
// engine holds both until its collector runs, seconds later; bytes served
// through the scheme are freed as soon as they are read.
//
// Pure logic, free of GTK, so it can be tested on its own.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace pennaroy::app {

// Answers larger than this many bytes are read by the page through the scheme.
inline constexpr std::size_t kAnswerByFetchBytes = 1024 * 1024;

// Where kept answers are served: pennaroy://app/answers/<key>.
inline constexpr std::string_view kAnswersPrefix = "/answers/";

// The same JSON text with every character outside ASCII written as a \u
// escape (a pair of them above U+FFFF), which JSON.parse reads back as the
// same string. The engines keep an ASCII text at one byte a character and any
// other at two, so this halves what a large answer costs on its way to the
// page. Non-ASCII bytes only ever stand inside JSON strings, where an escape
// means the same character; an ill-formed sequence is written as U+FFFD, as a
// browser's UTF-8 decoder reads it. Answers `json` itself, unmoved, when it is
// already ASCII.
std::string ascii_json(std::string json);

// The reply that sends the page to a kept answer: {"answerAt":"pennaroy://app/answers/<key>"}.
std::string fetch_reply(std::string_view address);

// Answers kept for the page to read once. Each gets an unguessable key; a
// read removes it. Only the newest few are kept: one the page never came for
// (a reload between the reply and the read) is dropped when newer ones come.
class PendingAnswers {
 public:
  static constexpr std::size_t kMaxKept = 4;

  // Keeps `answer` and answers its full address (pennaroy://app/answers/<key>).
  std::string keep(std::string answer);
  // The answer kept at the address `uri` (exactly as keep() answered it),
  // removed from the store; nullopt for any other address, or one already
  // read or dropped.
  std::optional<std::string> take(std::string_view uri);
  std::size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    std::string address;
    std::string answer;
  };
  std::deque<Kept> kept_;
};

}  // namespace pennaroy::app
