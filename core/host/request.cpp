#include "host/request.h"

#include <utility>

#include "base/json_write.h"
#include "host/dispatch.h"

namespace pennaroy {

std::string error_answer(std::string_view text) {
  std::string out = "{\"error\":";
  append_json_string(out, text);
  out += '}';
  return out;
}

std::string answer_request(std::string_view text, CommandContext& ctx) {
  auto request = parse_request(text);
  if (!request) return error_answer("malformed request: " + request.error());
  if (!request->is_object()) return error_answer(kMalformedRequestText);
  auto cmd = request->find("cmd");
  if (cmd == request->end() || !cmd->is_string()) return error_answer(kMalformedRequestText);
  const std::string& name = cmd->get_ref<const std::string&>();
  auto args_member = request->find("args");
  // Moved, not copied: a copy of a deeply nested value costs a recursion per level.
  nlohmann::json args = args_member == request->end() || args_member->is_null()
                            ? nlohmann::json::object()
                            : std::move(*args_member);
  auto answer = command_handler(name, args, ctx);
  if (!answer) return error_answer(command_not_found_text(name));
  if (!answer->ok) return error_answer(answer->error);
  // The value's text is wrapped where it lies: a sign-in's answer is tens of
  // megabytes, and a copy would hold it twice.
  std::string out = std::move(answer->json);
  out.insert(0, "{\"ok\":");
  out.push_back('}');
  return out;
}

}  // namespace pennaroy
