#pragma once
// What the subsystems added to the list after the program's own eight
// register. The tests of the fixed program (its 68 commands, its nineteen
// tables, the sign-in answer's ten lists) check that part exactly, as an
// oracle written apart from the code, and take what an added subsystem
// registers as the tail the registry puts after it: so a new subsystem
// needs its folder, its line in host/subsystems.def and its line in
// core/layers.txt, and no edit here or in those tests.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "access/registry.h"
#include "base/json_write.h"
#include "host/dispatch.h"
#include "store/db.h"

namespace pennaroy::testing {

// The subsystems the program was specified with, by their folder names.
inline constexpr std::string_view kFixedSubsystems[] = {"audit", "funds",  "donations", "payments",
                                                        "close", "backup", "admin",     "host"};

// Everything the other subsystems of the list register, in the list's order.
inline SubsystemRegistry added_subsystems() {
  SubsystemRegistry added;
  for (const ProgramSubsystem& subsystem : program_subsystems()) {
    if (std::find(std::begin(kFixedSubsystems), std::end(kFixedSubsystems), subsystem.name) ==
        std::end(kFixedSubsystems)) {
      subsystem.add(added);
    }
  }
  return added;
}

// The names of the tables the added subsystems create, in creation order.
inline std::vector<std::string> added_table_names() {
  std::vector<std::string> names;
  for (const TablePart& part : added_subsystems().tables) {
    names.insert(names.end(), part.tables.begin(), part.tables.end());
  }
  return names;
}

// The keys of the added subsystems' sign-in lists, in the answer's order.
inline std::vector<std::string> added_list_keys() {
  std::vector<std::string> keys;
  for (const SnapshotList& list : added_subsystems().lists) keys.emplace_back(list.key);
  return keys;
}

// The sign-in answer's text after its fixed lists, as the added lists write
// it from `db`: ',"key":[...]' for each ("" when none is added).
inline std::string added_lists_text(Db& db) {
  std::string out;
  for (const SnapshotList& list : added_subsystems().lists) {
    out += ",";
    append_json_string(out, list.key);
    out += ":";
    JsonWriter w(out);
    if (!list.write(db, w)) return out + "<list failed>";
  }
  return out;
}

}  // namespace pennaroy::testing
