// Bindings of the backup and restore commands. The encrypted ones read the
// path key first, then `input`, then `sessionToken`.
#include "access/command.h"
#include "access/registry.h"
#include "backup/backup.h"
#include "backup/restore.h"

namespace pennaroy {

namespace {

// Reads the path key, the password input when `with_password`, then the
// session token, and runs the command with them.
template <class Run>
CommandAnswer with_path_args(const Args& args, const char* path_key, bool with_password, Run run) {
  auto path = args.text(path_key);
  if (!path) return CommandAnswer::failure(path.error());
  BackupPasswordInput input;
  if (with_password) {
    auto read = args.input<BackupPasswordInput>();
    if (!read) return CommandAnswer::failure(read.error());
    input = std::move(*read);
  }
  auto token = args.text("sessionToken");
  if (!token) return CommandAnswer::failure(token.error());
  return answer_text(run(*path, input.password, *token));
}

}  // namespace

void register_backup(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  table.add("create_local_backup", [](const Args& args, CommandContext& ctx) {
    return with_path_args(args, "destinationDir", false, [&](auto& dir, auto&, auto& token) {
      return create_local_backup(dir, token, ctx.app, ctx.state);
    });
  });
  table.add("create_encrypted_backup", [](const Args& args, CommandContext& ctx) {
    return with_path_args(
        args, "destinationDir", true, [&](auto& dir, auto& password, auto& token) {
          return create_encrypted_backup(dir, password, token, ctx.app, ctx.state);
        });
  });
  table.add("restore_local_backup", [](const Args& args, CommandContext& ctx) {
    return with_path_args(args, "backupDir", false, [&](auto& dir, auto&, auto& token) {
      return restore_local_backup(dir, token, ctx.app, ctx.state);
    });
  });
  table.add("restore_encrypted_backup", [](const Args& args, CommandContext& ctx) {
    return with_path_args(args, "backupFile", true, [&](auto& file, auto& password, auto& token) {
      return restore_encrypted_backup(file, password, token, ctx.app, ctx.state);
    });
  });
}

}  // namespace pennaroy
