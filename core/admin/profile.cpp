/*
 * Handles two Admin-only commands: saving an edited church profile and copying a chosen logo file
 * into the data folder. update_church_profile checks the session, requires five fields, locks the
 * database and loads the stored profile as the before image. Inside the mutation callback it
 * updates row 1, reloads the row as the after image, and writes the audit row and the journal
 * event from those same two texts. save_church_logo takes the same lock, checks the path and its
 * extension through logo_extension, and copies the file under a name stamped with the current
 * second. It never writes the profile row.
 */
#include "admin/profile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "access/sessions.h"
#include "admin/loaders.h"
#include "admin/setup.h"
#include "audit/mutation.h"
#include "base/args.h"
#include "base/clock.h"
#include "base/data_folder.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace pennaroy {

// Fields are read by position, 0 to 9, under the same names ChurchProfile::write_json uses. The
// first field that fails to read ends the read with its error.
Result<UpdateChurchProfileInput> UpdateChurchProfileInput::read(const InputReader& r) {
  UpdateChurchProfileInput in;
  ChurchProfile& p = in.profile;
  PR_ASSIGN(p.church_name, r.text(0, "churchName"));
  PR_ASSIGN(p.address, r.text(1, "address"));
  PR_ASSIGN(p.city, r.text(2, "city"));
  PR_ASSIGN(p.state, r.text(3, "state"));
  PR_ASSIGN(p.zip_code, r.text(4, "zipCode"));
  PR_ASSIGN(p.phone, r.text(5, "phone"));
  PR_ASSIGN(p.email, r.text(6, "email"));
  PR_ASSIGN(p.default_language, r.text(7, "defaultLanguage"));
  PR_ASSIGN(p.date_format, r.text(8, "dateFormat"));
  PR_ASSIGN(p.logo_path, r.text(9, "logoPath"));
  return in;
}

Result<ChurchProfile> update_church_profile(const UpdateChurchProfileInput& input,
                                            std::string_view session_token, AppState& state) {
  // The session is checked before any input rule and before the database lock.
  PR_TRY(require_admin_session(session_token, state.sessions));
  const ChurchProfile& in = input.profile;
  // Only these five fields must hold text. Phone, email, language, date format and logo path may
  // be blank.
  if (is_blank(in.church_name) || is_blank(in.address) || is_blank(in.city) || is_blank(in.state) ||
      is_blank(in.zip_code)) {
    return fail(kProfileFieldsRequiredText);
  }

  // The lock lives until the function returns. Loading before, updating, loading after and
  // answering all happen without another writer in between.
  PR_ASSIGN(auto db, state.db.lock());
  // Read before the mutation starts, so the before image is the row as it stood before this
  // change.
  PR_ASSIGN(ChurchProfile before, load_church_profile(*db));
  ChurchProfile after;
  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt update,
                  conn.prepare("UPDATE church_profile SET church_name = ?1, address = ?2, city = "
                               "?3, state = ?4, zip_code = ?5, phone = ?6, email = ?7, "
                               "default_language = ?8, date_format = ?9, logo_path = ?10, "
                               "updated_at = CURRENT_TIMESTAMP WHERE id = 1"));
        // Each text is trimmed before it is stored. The date format is compared exactly and
        // case-sensitively, so " dd/mm/yyyy " is stored as "Auto".
        PR_TRY(update.bind_all(trim(in.church_name), trim(in.address), trim(in.city),
                               trim(in.state), trim(in.zip_code), trim(in.phone), trim(in.email),
                               trim(in.default_language), normalize_date_format(in.date_format),
                               trim(in.logo_path)));
        PR_TRY(update.run());
        // Reloaded instead of copied from the input, so the answer and the after image show the
        // trimmed, normalized values the row actually holds.
        PR_ASSIGN(after, load_church_profile(conn));
        // The profile's images keep the record's own member order.
        std::string before_json = to_json_text(before);
        std::string after_json = to_json_text(after);
        // Entity id 1 is the single row the UPDATE above targets with WHERE id = 1.
        PR_ASSIGN(Stmt audit, conn.prepare("INSERT INTO audit_logs (action, entity_type, "
                                           "entity_id, summary, before_json, after_json) VALUES "
                                           "('update', 'church_profile', 1, 'Church profile "
                                           "updated', ?1, ?2)"));
        PR_TRY(audit.bind_all(before_json, after_json));
        PR_TRY(audit.run());
        // The event is built from the same texts the audit row stores, so both record identical
        // images.
        return DurableAuditJournalEvent::make("update", "church_profile", 1,
                                              "Church profile updated", before_json, after_json);
      }));
  // `after` is filled inside the callback and reaches the caller only when the commit succeeded.
  return after;
}

std::string logo_extension(const fs::path& source) {
  // std::filesystem gives ".ext" for "name.ext", nothing for "name" and for
  // ".name" (a leading dot is part of the stem), and "." for "name.".
  std::string ext = source.filename().extension().native();
  // A name with no extension, such as "logo" or ".logo", gets "png".
  if (ext.empty()) return "png";
  // Drops the leading dot: ".PNG" becomes "PNG".
  ext.erase(0, 1);
  auto text = path_component_text(ext);
  if (!text) return "png";
  std::string lower = *text;
  // Only ASCII A to Z are lowered, byte by byte, so the result does not depend on the locale.
  // Example: "Logo.JPG" gives "jpg", and "a.tar.GZ" gives "gz".
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower;
}

Result<std::string> save_church_logo(std::string_view source_path, std::string_view session_token,
                                     const AppHandle& app, AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  // Held while copying so no restore swaps the data folder underneath.
  PR_ASSIGN(auto db, state.db.lock());

  // The surrounding whitespace of a picked path is removed before any check.
  std::string trimmed = trim(source_path);
  if (trimmed.empty()) return fail(kLogoPathRequiredText);
  // A refusal text, when one is given, becomes the answer as it stands.
  if (auto refused = path_argument_refusal("save_church_logo", "sourcePath", trimmed)) {
    return fail(*refused);
  }
  fs::path source(trimmed);
  std::error_code ec;
  // A missing path, a directory, or an error while checking all end as "not found".
  if (!fs::is_regular_file(source, ec)) return fail(kLogoNotFoundText);

  std::string ext = logo_extension(source);
  // Checked after lowering, so "LOGO.PNG" passes wherever "png" is listed.
  if (std::find(kLogoExtensions.begin(), kLogoExtensions.end(), ext) == kLogoExtensions.end()) {
    return fail(kLogoExtensionText);
  }

  PR_ASSIGN(fs::path data_dir, app.app_data_dir());
  fs::path logos = data_dir / kLogosDirName;
  // Creating a folder that already exists is not an error. Only a real failure in ec stops here.
  fs::create_directories(logos, ec);
  if (ec) return fail(io_error_text(ec));
  PR_ASSIGN(std::uint64_t now, current_unix_seconds());
  // With now = 1234 and ext "png", the target is logos/church-logo-1234.png. Two saves in the same
  // second share the name, and the second copy replaces the first.
  fs::path target = logos / ("church-logo-" + std::to_string(now) + "." + ext);
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(io_error_text(ec));
  // The copy takes its source's mode; the data folder's files are private.
  PR_TRY(set_private_permissions(target, 0600));
  // Answers the copy's full path in display form.
  return path_display_text(target);
}

}  // namespace pennaroy
