#pragma once
// Donors: registered once by a money role and never changed afterwards.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/core_texts.h"  // the refusals the page matches
#include "base/result.h"
#include "donations/records.h"

namespace pennaroy {

struct NewDonorInput {
  static constexpr std::string_view kName = "NewDonorInput";
  static constexpr std::size_t kFields = 4;
  std::string name;
  std::string email;
  std::string phone;
  std::string preferred_language;
  static Result<NewDonorInput> read(const InputReader& r);
};

// Stores the donor (every text trimmed; only the name must not be blank) as
// one audited change and answers every donor, reloaded.
Result<std::vector<Donor>> create_donor(const NewDonorInput& input, std::string_view session_token,
                                        AppState& state);

}  // namespace pennaroy
