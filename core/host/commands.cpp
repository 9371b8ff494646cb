// Bindings of the host's own commands: storage locations, printing,
// quitting and text-file export.
#include "access/command.h"
#include "access/registry.h"
#include "host/export.h"
#include "host/storage.h"

namespace pennaroy {

namespace {

CommandAnswer get_storage_locations_binding(const Args& a, CommandContext& ctx) {
  auto token = a.text("sessionToken");
  if (!token) return CommandAnswer::failure(token.error());
  return answer_record(get_storage_locations(*token, ctx.app, ctx.state.sessions));
}

CommandAnswer print_current_window_binding(const Args&, CommandContext& ctx) {
  return answer_null(print_current_window(ctx.window));
}

CommandAnswer quit_app_binding(const Args&, CommandContext& ctx) {
  // The window's exit is carried out by its event loop after this answer
  // has been delivered; a host without a loop ends at once.
  quit_app(ctx.app);
  return CommandAnswer::value("null");
}

CommandAnswer save_text_file_binding(const Args& a, CommandContext& ctx) {
  // Every key is read before the command runs: a bad later key writes no file.
  auto path = a.path_text("path");
  if (!path) return CommandAnswer::failure(path.error());
  auto contents = a.text("contents");
  if (!contents) return CommandAnswer::failure(contents.error());
  auto token = a.text("sessionToken");
  if (!token) return CommandAnswer::failure(token.error());
  auto action = a.opt_text("auditAction");
  if (!action) return CommandAnswer::failure(action.error());
  auto entity_type = a.opt_text("auditEntityType");
  if (!entity_type) return CommandAnswer::failure(entity_type.error());
  auto entity_id = a.opt_i64("auditEntityId");
  if (!entity_id) return CommandAnswer::failure(entity_id.error());
  auto summary = a.opt_text("auditSummary");
  if (!summary) return CommandAnswer::failure(summary.error());
  ExportAudit audit{std::move(*action), std::move(*entity_type), *entity_id, std::move(*summary)};
  return answer_null(save_text_file(*path, *contents, *token, audit, ctx.state));
}

}  // namespace

void register_host(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  table.add("get_storage_locations", get_storage_locations_binding);
  table.add("print_current_window", print_current_window_binding);
  table.add("quit_app", quit_app_binding);
  table.add("save_text_file", save_text_file_binding);
}

}  // namespace pennaroy
