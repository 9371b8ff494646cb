#pragma once
// Legal-terms acceptance and first-run setup of the church.
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/args.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// The terms version this build shows; an acceptance of any other counts as
// none. Written once, in config/legal-terms.json, which the page reads too.
inline constexpr const char* LEGAL_TERMS_VERSION = PENNAROY_LEGAL_TERMS_VERSION;

inline constexpr const char* kTermsNotAcceptedText =
    "Legal terms must be accepted before using this application.";
inline constexpr const char* kTermsVersionMismatchText =
    "Legal terms version does not match this application version.";
inline constexpr const char* kSetupPasswordTooShortText = "Password must be at least 8 characters.";
inline constexpr const char* kAlreadyConfiguredText = "This app is already configured.";

struct AcceptLegalTermsInput {
  static constexpr std::string_view kName = "AcceptLegalTermsInput";
  static constexpr std::size_t kFields = 3;
  std::string terms_version;
  std::string language;
  bool accepted = false;
  static Result<AcceptLegalTermsInput> read(const InputReader& r);
};

struct InitialSetupInput {
  static constexpr std::string_view kName = "InitialSetupInput";
  static constexpr std::size_t kFields = 13;
  std::string church_name;
  std::string address;
  std::string city;
  std::string state;
  std::string zip_code;
  std::string phone;
  std::string email;
  std::string default_language;
  std::string date_format;
  std::string logo_path;
  std::string full_name;
  std::string username;
  std::string password;
  static Result<InitialSetupInput> read(const InputReader& r);
};

// Whether the stored acceptance names LEGAL_TERMS_VERSION. The caller holds AppDb.
Result<bool> legal_terms_are_accepted(Db& db);

// "MM/DD/YYYY", "DD/MM/YYYY" or "YYYY-MM-DD" when the trimmed text is exactly
// one of them; "Auto" otherwise.
std::string normalize_date_format(std::string_view text);

Result<bool> has_accepted_legal_terms(AppDb& db);
Result<bool> accept_legal_terms(const AcceptLegalTermsInput& input, AppDb& db);
Result<bool> is_configured(AppDb& db);

// Writes the profile, the first Admin and the recovery key together (all or
// nothing), signs the Admin in and answers the snapshot's JSON text with the
// recovery key in clear, the only time it is shown. A journal already in the
// journal folder (an earlier church's) is first kept aside under a new name
// in the data folder, with a warning, so the new church's starts afresh.
Result<std::string> create_initial_setup(const InitialSetupInput& input, AppDb& db,
                                         AppSessions& sessions, AuditJournal& journal);

}  // namespace pennaroy
