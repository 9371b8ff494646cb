#pragma once
// Small pieces the payment commands share.
#include <string>
#include <utility>

#include "base/result.h"

namespace pennaroy {

inline constexpr const char* kAmountNotPositiveText = "Amount must be greater than zero.";

// A step whose own failure the command replaces with its fixed message (the
// name lookups and the reads of a stored row): whatever went wrong, a missing
// row or a database error, the caller sees `text`.
template <class T>
Result<T> or_text(Result<T> r, const char* text) {
  if (!r) return fail(text);
  return r;
}

}  // namespace pennaroy
