#pragma once
// Every fallible operation in the core answers a value or one error text.
#include <expected>
#include <string>

namespace pennaroy {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace pennaroy

// Propagate the error of an expression yielding Result/Status.
#define PR_TRY(expr)                                                   \
  do {                                                                 \
    auto pr_try_result_ = (expr);                                      \
    if (!pr_try_result_) return ::pennaroy::fail(pr_try_result_.error()); \
  } while (0)

// Assign the value of a Result expression to a new variable, or return its error.
#define PR_CONCAT_INNER(a, b) a##b
#define PR_CONCAT(a, b) PR_CONCAT_INNER(a, b)
#define PR_ASSIGN(decl, expr) PR_ASSIGN_IMPL(PR_CONCAT(pr_assign_, __LINE__), decl, expr)
#define PR_ASSIGN_IMPL(tmp, decl, expr)                   \
  auto tmp = (expr);                                      \
  if (!tmp) return ::pennaroy::fail(std::move(tmp).error()); \
  decl = std::move(*tmp)
