// The command table as data: every command's argument keys, found by running
// its binding with a probe for arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "added_subsystems.h"
#include "admin_test_support.h"
#include "base/args.h"
#include "host/command_listing.h"
#include "host/dispatch.h"

using namespace pennaroy;
using namespace pennaroy::testing;
using nlohmann::json;
using Names = std::vector<std::string>;

namespace {

class CommandListing : public AdminFixture {
 protected:
  json listing() {
    FakeApp app(dir_.path());
    CommandContext ctx{state(), app, nullptr};
    return json::parse(list_command_arguments(command_table(), ctx));
  }
};

}  // namespace

TEST_F(CommandListing, NamesEveryCommandWithTheKeysItsBindingReads) {
  json listed = listing();
  Names names;
  for (const auto& [name, entry] : listed.items()) names.push_back(name);
  EXPECT_EQ(names, command_table().names());
  // The program's own 68, then what added subsystems register.
  EXPECT_EQ(names.size(), 68u + added_subsystems().commands.size());

  // One command of each way a binding is written: a shared helper (input,
  // token, list), a binding of its own with optional keys, the path key read
  // before the input, a record with a nested list, and no arguments at all.
  struct Case {
    const char* command;
    Names keys;
    Names optional_keys;
    Names input_fields;
  };
  const Case cases[] = {
      {"create_donor",
       {"input", "sessionToken"},
       {},
       {"email", "name", "phone", "preferredLanguage"}},
      {"list_funds", {"sessionToken"}, {}, {}},
      {"logout", {"sessionToken"}, {}, {}},
      {"login", {"input"}, {}, {"password", "username"}},
      {"save_text_file",
       {"contents", "path", "sessionToken"},
       {"auditAction", "auditEntityId", "auditEntityType", "auditSummary"},
       {}},
      {"create_encrypted_backup", {"destinationDir", "input", "sessionToken"}, {}, {"password"}},
      {"restore_local_backup", {"backupDir", "sessionToken"}, {}, {}},
      {"save_church_logo", {"sessionToken", "sourcePath"}, {}, {}},
      {"create_conference_remittance_batch",
       {"input", "sessionToken"},
       {},
       {"account", "date", "lines", "notes", "recipient", "reference"}},
      {"is_configured", {}, {}, {}},
      {"quit_app", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(listed.contains(c.command));
    const json& entry = listed.at(c.command);
    EXPECT_EQ(entry.at("keys").get<Names>(), c.keys);
    EXPECT_EQ(entry.at("optionalKeys").get<Names>(), c.optional_keys);
    EXPECT_EQ(entry.at("inputFields").get<Names>(), c.input_fields);
  }
}

// The probe's blanks are refused wherever they reach a gate: listing on a
// configured church writes no audit row and leaves the signed-in Admin's
// session as it was.
TEST_F(CommandListing, ListingWithBlanksChangesNothingOnAConfiguredChurch) {
  auto before = audit_rows().size();
  listing();
  EXPECT_EQ(audit_rows().size(), before);
  EXPECT_TRUE(session_alive(admin_token_));
  expect_journal_sound();
}

// A probe never looks at the arguments it stands for: a binding given one
// reads its keys and gets blank values back.
TEST(ArgumentProbe, NotesEachKeyByKindAndAnswersBlanks) {
  ArgumentProbe probe;
  Args args("some_command", probe);
  auto path = args.text("path");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "");
  auto note = args.opt_text("note");
  ASSERT_TRUE(note);
  EXPECT_FALSE(note->has_value());
  auto id = args.opt_i64("id");
  ASSERT_TRUE(id);
  EXPECT_FALSE(id->has_value());
  EXPECT_EQ(probe.keys, Names{"path"});
  EXPECT_EQ(probe.optional_keys, (Names{"note", "id"}));
}
