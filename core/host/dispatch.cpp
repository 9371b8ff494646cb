#include "host/dispatch.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "audit/mutation.h"
#include "base/core_texts.h"
#include "base/json_write.h"

namespace pennaroy {

#define PENNAROY_SUBSYSTEM(name) void register_##name(SubsystemRegistry& registry);
#include "host/subsystems.def"
#undef PENNAROY_SUBSYSTEM

namespace {

// The sign-in answer's lists in the order it has always had them; they come
// from several subsystems, so the subsystem list's order cannot give it.
// Lists a later subsystem registers follow these, in the subsystem list's
// order.
constexpr std::string_view kSignInListOrder[] = {
    "donors",
    "donations",
    "expenses",
    "internalTransfers",
    "conferenceRemittances",
    "conferenceRemittanceBatches",
    "funds",
    "accounts",
    "weeklyBatches",
    "departments",
};

constexpr ProgramSubsystem kProgramSubsystems[] = {
#define PENNAROY_SUBSYSTEM(name) {#name, register_##name},
#include "host/subsystems.def"
#undef PENNAROY_SUBSYSTEM
};

}  // namespace

std::span<const ProgramSubsystem> program_subsystems() { return kProgramSubsystems; }

ProgramRegistry build_registry(std::span<const RegisterSubsystem> extra) {
  SubsystemRegistry all;
  for (const ProgramSubsystem& subsystem : kProgramSubsystems) subsystem.add(all);
  for (RegisterSubsystem reg : extra) reg(all);

  ProgramRegistry program{std::move(all.commands), {std::move(all.tables), {}}};
  auto registered = [&](std::string_view key) {
    return std::find_if(all.lists.begin(), all.lists.end(),
                        [&](const SnapshotList& l) { return l.key == key; });
  };
  for (const SnapshotList& list : all.lists) {
    if (std::count_if(all.lists.begin(), all.lists.end(),
                      [&](const SnapshotList& l) { return l.key == list.key; }) > 1) {
      throw std::logic_error("sign-in list registered twice: " + std::string(list.key));
    }
  }
  for (std::string_view key : kSignInListOrder) {
    auto it = registered(key);
    if (it == all.lists.end()) {
      throw std::logic_error("sign-in list not registered: " + std::string(key));
    }
    program.parts.lists.push_back(*it);
  }
  for (const SnapshotList& list : all.lists) {
    if (std::find(std::begin(kSignInListOrder), std::end(kSignInListOrder), list.key) ==
        std::end(kSignInListOrder)) {
      program.parts.lists.push_back(list);
    }
  }
  return program;
}

const CommandTable& command_table() {
  // Built once; its tables and lists are installed for the schema and the
  // sign-in answer before any command can run.
  static const CommandTable table = [] {
    ProgramRegistry program = build_registry();
    install_registered_parts(std::move(program.parts));
    return std::move(program.commands);
  }();
  return table;
}

Status build_command_table() {
  try {
    command_table();
  } catch (const std::logic_error& e) {
    return fail(e.what());
  }
  return {};
}

std::string saved_not_refreshed_json(std::string_view reason) {
  std::string out = "{";
  append_json_string(out, kSavedNotRefreshedText);
  out += ':';
  append_json_string(out, reason);
  out += '}';
  return out;
}

std::optional<CommandAnswer> command_handler(std::string_view name, const nlohmann::json& args,
                                             CommandContext& ctx) {
  const std::uint64_t committed_before = audited_commits_on_this_thread();
  auto answer = command_handler(command_table(), name, args, ctx);
  // A change that committed is saved whatever failed after it (the journal
  // write only warns; reloading the lists or building the answer may fail on
  // a full disk). Answered as a failure, it would be saved a second time by
  // the user who tries again; so it is answered as saved, with the reason
  // the lists could not be given.
  if (answer && !answer->ok && audited_commits_on_this_thread() != committed_before) {
    return CommandAnswer::value(saved_not_refreshed_json(answer->error));
  }
  return answer;
}

}  // namespace pennaroy
