/*
 * Creates a donor: the command checks the money session, trims the four texts and refuses a blank
 * name before taking the database lock, then inserts one audited row and answers the reloaded
 * donor list.
 */
#include "donations/donors.h"

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/mutation.h"
#include "base/utf8.h"
#include "donations/loaders.h"
#include "funds/audited_write.h"

namespace pennaroy {

Result<NewDonorInput> NewDonorInput::read(const InputReader& r) {
  NewDonorInput in;
  PR_ASSIGN(in.name, r.text(0, "name"));
  PR_ASSIGN(in.email, r.text(1, "email"));
  PR_ASSIGN(in.phone, r.text(2, "phone"));
  PR_ASSIGN(in.preferred_language, r.text(3, "preferredLanguage"));
  return in;
}

Result<std::vector<Donor>> create_donor(const NewDonorInput& input, std::string_view session_token,
                                        AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  // A name of only spaces trims to empty and is refused.
  const std::string name = trim(input.name);
  if (name.empty()) return fail(kDonorNameRequiredText);
  // The other texts are free: stored trimmed, blank allowed. A blank language
  // is stored blank (the column default never applies).
  const std::string email = trim(input.email);
  const std::string phone = trim(input.phone);
  const std::string language = trim(input.preferred_language);

  PR_ASSIGN(auto db, state.db.lock());
  // The image is built from the trimmed values, so it matches what the insert stores.
  const nlohmann::json after = {
      {"email", email}, {"name", name}, {"phone", phone}, {"preferredLanguage", language}};
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "INSERT INTO donors (name, email, phone, preferred_language) VALUES (?1, ?2, ?3, ?4)",
      [&](std::int64_t id) {
        return AuditRow{.action = "create",
                        .entity_type = "donor",
                        .entity_id = id,
                        .summary = "Donor created: " + name,
                        .after_json = audit_image(after)};
      },
      nullptr, name, email, phone, language));
  // A new donor appears in its name order with a year total of 0, since it has no donations yet.
  return load_donors_from_conn(*db);
}

}  // namespace pennaroy
