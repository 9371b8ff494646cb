#pragma once
// Giving the page only what changed. A saved gift at a large church answers
// the whole donations list again (250,000 rows, some 50 MB of text), and the
// page used to parse all of it into a fresh set of row objects while the
// replaced set waited for the collector: the page's process held both, and
// peaked past a gigabyte over a morning's entry. Most rows of such an answer
// read exactly as they did in the answer before it.
//
// So the page extension (page_extension.cpp) remembers, for each list of
// the last answer it gave (an array of objects: a sign-in's lists, a save's
// lists), a digest of each row's text. For the next answer it finds each
// row whose text has a digest of the remembered ones, parses only the other
// rows, and tells the page where each row of each list comes from: a row of
// the last answer's lists (the object the page already holds) or a row it
// parsed now (`giveReusing` in frontend/invoke.ts). A row is reused only when
// its whole text is the same, so the page shows what a full parse shows; a
// page that no longer holds the last answer's lists refuses, and the answer
// is parsed whole as before.
//
// The digest is SipHash-1-3 with a 128-bit result under a key drawn at
// random for each process, beside the row's length: two different rows take
// the same digest with a chance near 2^-128 per pair, far below that of a
// memory fault, and no text can be made to collide without the key.
//
// Pure logic on the answer's text (standard library only): it is compiled
// into the page extension, which links nothing of the program, and into the
// tests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaroy::app {

struct RowDigest {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::uint32_t size = 0;
  bool operator==(const RowDigest&) const = default;
};

// SipHash-1-3 of `text` under the 128-bit key (k0, k1), with its 128-bit
// result (SipHash's 64-bit form when `wide` is false: b is then 0).
RowDigest siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view text, bool wide = true);

// One list of an answer: an array whose elements are all objects, found
// outside any other list's rows.
struct AnswerList {
  // Where it lies in the answer, as JSON: ["ok",1] or ["ok","donations"]
  // (object keys written as they stand in the answer's text).
  std::string path;
  // Its brackets' offsets in the text.
  std::size_t open = 0;
  std::size_t close = 0;
  struct Row {
    std::size_t offset;
    std::size_t size;
    RowDigest digest;
  };
  std::vector<Row> rows;
};

// The lists of one answer's JSON text in the order they stand in it, each
// row with its digest under the given key; nullopt when the text is not one
// well-formed JSON value (or nests deeper than 256).
std::optional<std::vector<AnswerList>> scan_answer(std::string_view json, std::uint64_t k0,
                                                   std::uint64_t k1);

// The rows of the last answer given, by digest, and the reuse of them for
// the next answer.
class RowMemory {
 public:
  // A memory under a key of its own, drawn at random.
  RowMemory();
  // A memory under a given key (tests).
  RowMemory(std::uint64_t k0, std::uint64_t k1) : k0_(k0), k1_(k1) {}

  std::optional<std::vector<AnswerList>> scan(std::string_view json) const {
    return scan_answer(json, k0_, k1_);
  }

  // The answer given under `key` had these lists; its rows are the ones the
  // next answer may reuse, list by list in this order.
  void remember(std::string key, const std::vector<AnswerList>& lists);
  void forget();
  const std::string& key() const { return key_; }
  // Whether an answer with `lists` takes the remembered one's place: when
  // it holds at least half as many rows. A smaller one (a short list, an
  // error, an answer without lists) leaves the rows of the large lists the
  // page holds to be reused by the next save.
  bool takes_place(const std::vector<AnswerList>& lists) const;

  // The text the page reads to build the answer `json` (whose lists are
  // `lists`) out of the rows of the remembered one and those parsed now:
  //   {"base":KEY,"remember":BOOL,
  //    "lists":[{"path":PATH,"runs":[SOURCE,START,COUNT,...]},...],"value":ANSWER}
  // ANSWER is `json` with each list holding only its rows that are not
  // reused, in order. Each list of `json` is built from its runs in order:
  // COUNT rows from START on, of the remembered answer's list SOURCE (its
  // index in the remembered order), or, for SOURCE -1, of the same list in
  // ANSWER. A remembered row is reused once at most. Nullopt when nothing
  // is remembered or fewer than half the rows would be reused: parsing the
  // answer whole is then as quick. BOOL is takes_place(lists): whether the
  // page is to remember this answer's lists in the remembered one's place.
  std::optional<std::string> reuse_text(std::string_view json,
                                        const std::vector<AnswerList>& lists) const;

  // The paths of `lists` as one JSON array, for the page to keep the lists
  // of an answer given whole.
  static std::string paths_json(const std::vector<AnswerList>& lists);

 private:
  std::uint64_t k0_;
  std::uint64_t k1_;
  std::string key_;
  struct Entry {
    RowDigest digest;
    std::uint32_t list;
    std::uint32_t index;
  };
  std::vector<Entry> rows_;
};

}  // namespace pennaroy::app
