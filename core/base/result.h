#pragma once
// Every fallible operation in the core answers a value or one error text.
// Both are types of their own rather than aliases of std::expected so that
// [[nodiscard]] holds (GCC ignores the attribute on an alias): a dropped
// answer is a compile error (-Werror=unused-result), and a deliberate drop
// is written `(void)`, with a comment saying why.
#include <expected>
#include <string>
#include <utility>

namespace pennaroy {

template <class T>
class [[nodiscard]] Result : public std::expected<T, std::string> {
 public:
  using std::expected<T, std::string>::expected;
  Result(std::expected<T, std::string> e) : std::expected<T, std::string>(std::move(e)) {}
  // Two answers compare as their std::expected forms (without this, the
  // standard's value comparison would take the other answer as a value).
  friend bool operator==(const Result& a, const Result& b) {
    return static_cast<const std::expected<T, std::string>&>(a) ==
           static_cast<const std::expected<T, std::string>&>(b);
  }
};

class [[nodiscard]] Status : public std::expected<void, std::string> {
 public:
  using std::expected<void, std::string>::expected;
  Status(std::expected<void, std::string> e) : std::expected<void, std::string>(std::move(e)) {}
  friend bool operator==(const Status& a, const Status& b) {
    return static_cast<const std::expected<void, std::string>&>(a) ==
           static_cast<const std::expected<void, std::string>&>(b);
  }
};

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace pennaroy

// Propagate the error of an expression yielding Result/Status.
#define PR_TRY(expr)                                                      \
  do {                                                                    \
    auto pr_try_result_ = (expr);                                         \
    if (!pr_try_result_) return ::pennaroy::fail(pr_try_result_.error()); \
  } while (0)

// Assign the value of a Result expression to a new variable, or return its error.
#define PR_CONCAT_INNER(a, b) a##b
#define PR_CONCAT(a, b) PR_CONCAT_INNER(a, b)
#define PR_ASSIGN(decl, expr) PR_ASSIGN_IMPL(PR_CONCAT(pr_assign_, __LINE__), decl, expr)
#define PR_ASSIGN_IMPL(tmp, decl, expr)                      \
  auto tmp = (expr);                                         \
  if (!tmp) return ::pennaroy::fail(std::move(tmp).error()); \
  decl = std::move(*tmp)
