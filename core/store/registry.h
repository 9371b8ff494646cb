#pragma once
// What the subsystems register besides their commands: their own tables
// (with the migration that brings an older file up to date) and their own
// lists in the sign-in answer. The host assembles these from the subsystem
// list and installs them here once at start-up, before the database is
// opened; the schema (init_database, also used by the restore) and the
// sign-in answer read them from here, so neither needs to know which
// subsystems exist.
#include <memory>
#include <string_view>
#include <vector>

#include "base/json_write.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// A subsystem's own tables, created after the program's fixed tables in the
// order they were registered. `create_sql` must be safe to run at every
// open (CREATE ... IF NOT EXISTS); `migrate`, when given, runs after it and
// must decide from what the file holds (there is no version number).
// `tables` names every table the part creates: a restore refuses a
// database holding a table that no part names.
struct TablePart {
  std::string_view owner;
  std::vector<std::string_view> tables;
  std::string_view create_sql;
  Status (*migrate)(Db& db) = nullptr;
};

// One list of the sign-in answer: its key and the writer that puts the
// whole list, read from the database, as one JSON array.
using ListWriter = Status (*)(Db& db, JsonWriter& w);
struct SnapshotList {
  std::string_view key;
  ListWriter write = nullptr;
};

struct RegisteredParts {
  std::vector<TablePart> tables;    // registered tables, after the fixed ones
  std::vector<SnapshotList> lists;  // every list of the answer, in its order
};

// Replaces what is installed (the host does it once at start-up; a test may
// install a registry of its own). Readers keep the parts they took.
void install_registered_parts(RegisteredParts parts);

// What is installed; empty parts before the host has installed any.
std::shared_ptr<const RegisteredParts> registered_parts();

}  // namespace pennaroy
