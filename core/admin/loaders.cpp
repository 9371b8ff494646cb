/*
 * Reads departments, users and the church profile with fixed SQL, mapping each row through
 * RowReader column by column. Departments have one row reader shared by load_list, which builds a
 * vector, and write_list, which streams JSON. Both therefore answer the same columns in the same
 * order.
 */
#include "admin/loaders.h"

#include <string_view>

#include "base/error_text.h"
#include "store/rows.h"

namespace pennaroy {
namespace {

// The CASE turns the stored flag into display text: only the value 1 reads as Active, and anything
// else, null included, reads as Inactive. NOCASE makes the name order ignore ASCII case.
constexpr std::string_view kDepartmentsSql =
    "SELECT id, name, description, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END "
    "FROM departments ORDER BY name COLLATE NOCASE";

// is_active DESC puts active users (1) ahead of inactive ones (0); within each group, rows are
// ordered by full name, ignoring case.
constexpr std::string_view kUsersSql =
    "SELECT id, full_name, username, role, is_active, created_at FROM users ORDER BY "
    "is_active DESC, full_name COLLATE NOCASE";

// COALESCE answers 'Auto' for a null date format and an empty path when no logo is stored.
constexpr std::string_view kChurchProfileSql =
    "SELECT church_name, address, city, state, zip_code, phone, email, default_language, "
    "COALESCE(date_format, 'Auto'), COALESCE(logo_path, '') FROM church_profile WHERE id = 1";

Department read_department(RowReader& r) {
  Department d;
  d.id = r.i64(0);
  d.name = r.text(1);
  d.description = r.text(2);
  d.status = r.text(3);
  return d;
}

}  // namespace

Result<std::vector<Department>> load_departments_from_conn(Db& db) {
  return load_list<Department>(db, kDepartmentsSql, read_department);
}

Status write_departments_json(Db& db, JsonWriter& w) {
  return write_list(db, kDepartmentsSql, read_department, w);
}

Result<std::vector<UserAccount>> load_users_from_conn(Db& db) {
  return load_list<UserAccount>(db, kUsersSql, [](RowReader& r) {
    UserAccount u;
    u.id = r.i64(0);
    u.full_name = r.text(1);
    u.username = r.text(2);
    u.role = r.text(3);
    u.is_active = r.flag(4);
    u.created_at = r.text(5);
    return u;
  });
}

Result<ChurchProfile> load_church_profile(Db& db) {
  PR_ASSIGN(Stmt stmt, query_row(db, kChurchProfileSql));
  RowReader r(stmt);
  ChurchProfile p;
  p.church_name = r.text(0);
  p.address = r.text(1);
  p.city = r.text(2);
  p.state = r.text(3);
  p.zip_code = r.text(4);
  p.phone = r.text(5);
  p.email = r.text(6);
  p.default_language = r.text(7);
  p.date_format = r.text(8);
  p.logo_path = r.text(9);
  // The ten column reads do not stop on a failure. r.error() is checked once after all of them, so
  // a bad column fails the whole profile rather than answering it half filled.
  if (const auto& error = r.error()) return fail(*error);
  return p;
}

}  // namespace pennaroy
