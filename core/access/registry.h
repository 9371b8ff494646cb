#pragma once
// What one subsystem registers through its line in the subsystem list
// (core/host/subsystems.def): its commands, its own tables and its lists in
// the sign-in answer. Each subsystem folder defines
// `void register_<name>(SubsystemRegistry&)`; the host calls them in the
// list's order and assembles the program from what they added.
#include <string_view>
#include <utility>
#include <vector>

#include "access/command.h"
#include "store/registry.h"

namespace pennaroy {

struct SubsystemRegistry {
  CommandTable commands;
  std::vector<TablePart> tables;
  std::vector<SnapshotList> lists;

  // The subsystem's own tables: created after the program's fixed tables,
  // at every open and in every restored database (store/registry.h).
  void add_tables(TablePart part) { tables.push_back(std::move(part)); }

  // A list of the sign-in answer. The lists the program has always answered
  // keep their fixed order; a new subsystem's lists follow them in the order
  // of the subsystem list.
  void add_snapshot_list(std::string_view key, ListWriter write) { lists.push_back({key, write}); }
};

}  // namespace pennaroy
