// The church profile update (an audited change whose images keep the
// profile's member order) and the logo copy into the data folder.
#include <gtest/gtest.h>

#include <fstream>

#include "admin/loaders.h"
#include "admin/profile.h"
#include "admin_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;
namespace fs = std::filesystem;

namespace {

// Each text field of this input carries surrounding blanks, so the tests can check trimming. Phone
// is blanks only and email is empty, and both are accepted. For example " Brackwold Chapel " is
// stored as "Brackwold Chapel", phone "  " as "", and the tenth value " " as logoPath "".
UpdateChurchProfileInput profile_input() {
  UpdateChurchProfileInput in;
  in.profile =
      ChurchProfile{" Brackwold Chapel ", " 2 Mill Road ", "Brackwold", " OR ", "97001", "  ", "",
                    " English ",          "MM/DD/YYYY",    " "};
  return in;
}

class Profile : public AdminFixture {
 protected:
  // Every update in this fixture runs with the session token of the Admin made by the setup.
  Result<ChurchProfile> update(const UpdateChurchProfileInput& in) {
    return update_church_profile(in, admin_token_, state());
  }
  // Reads the profile back under the database lock. If loading fails it records a failure and
  // answers a default profile, so the caller's comparison fails instead of crashing.
  ChurchProfile stored() {
    auto conn = state().db.lock();
    auto p = load_church_profile(**conn);
    EXPECT_TRUE(p) << p.error();
    return p.value_or(ChurchProfile{});
  }
};

TEST_F(Profile, UpdateStoresTrimmedValuesAndAnswersTheStoredProfile) {
  auto r = update(profile_input());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(to_json_text(*r),
            R"({"churchName":"Brackwold Chapel","address":"2 Mill Road","city":"Brackwold",)"
            R"("state":"OR","zipCode":"97001","phone":"","email":"","defaultLanguage":"English",)"
            R"("dateFormat":"MM/DD/YYYY","logoPath":""})");
  // Comparing the two serialisations checks every field at once, including the key order.
  EXPECT_EQ(to_json_text(stored()), to_json_text(*r));
  expect_journal_sound();
}

TEST_F(Profile, EachRequiredFieldIsCheckedBeforeTheDatabaseIsLocked) {
  // A poisoned database lock shows that the check runs before any locking.
  {
    // The guard lives only inside this block, so the poisoned lock is released before the updates
    // run but stays poisoned.
    auto conn = state().db.lock();
    ASSERT_TRUE(conn);
    conn->poison();
  }
  // Member pointers let one loop blank each of the five required fields in turn while the other
  // fields stay valid.
  const std::vector<std::string ChurchProfile::*> required = {
      &ChurchProfile::church_name, &ChurchProfile::address, &ChurchProfile::city,
      &ChurchProfile::state, &ChurchProfile::zip_code};
  for (auto field : required) {
    auto in = profile_input();
    // Space, tab and no-break space (U+00A0) all count as blank here, so the blank check covers
    // more than ASCII whitespace.
    in.profile.*field = " \t\u00a0";
    auto r = update(in);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Church name, address, city, state, and zip code are required.");
  }
  // Valid input passes the checks and reaches the poisoned lock. That proves each earlier refusal
  // came before any locking.
  auto locked = update(profile_input());
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(), "poisoned lock: another task failed inside");
}

TEST_F(Profile, DateFormatIsNormalisedOnEveryWrite) {
  // After trimming, only the three exact patterns survive. Lowercase letters, another separator or
  // an empty value are stored as "Auto", and "Auto" stays "Auto".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" DD/MM/YYYY ", "DD/MM/YYYY"},
      {"YYYY-MM-DD", "YYYY-MM-DD"},
      {"MM/DD/YYYY", "MM/DD/YYYY"},
      {"dd/mm/yyyy", "Auto"},
      {"DD-MM-YYYY", "Auto"},
      {"", "Auto"},
      {"Auto", "Auto"},
  };
  for (const auto& [typed, expected] : cases) {
    auto in = profile_input();
    in.profile.date_format = typed;
    // The trailing blank is dropped on every write, just as the date format is normalised.
    in.profile.default_language = "Spanish ";
    auto r = update(in);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->date_format, expected) << "typed: " << typed;
    EXPECT_EQ(stored().date_format, expected);
    EXPECT_EQ(stored().default_language, "Spanish");
  }
  expect_journal_sound();
}

TEST_F(Profile, ImagesKeepTheProfileMemberOrderInRowAndEvent) {
  // Captured before the first update: the seeded profile's name starts with "Iglesia de
  // Brackwold", as the rfind check shows.
  ChurchProfile before = stored();
  auto r = update(profile_input());
  ASSERT_TRUE(r);
  // An update that changes nothing still writes a row, with equal images.
  ASSERT_TRUE(update(profile_input()));

  auto rows = audit_rows();
  // Two rows, one from the real change and one from the update that changed nothing.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].action, "update");
  EXPECT_EQ(rows[0].entity_type, "church_profile");
  EXPECT_EQ(rows[0].entity_id, 1);
  EXPECT_EQ(rows[0].summary, "Church profile updated");
  EXPECT_EQ(rows[0].before_json, to_json_text(before));
  EXPECT_EQ(rows[0].after_json, to_json_text(*r));
  // rfind with start position 0 is a starts-with test on the before image.
  EXPECT_EQ(rows[0].before_json.rfind(R"({"churchName":"Iglesia de Brackwold",)", 0), 0u);
  EXPECT_NE(rows[0].after_json.find(R"("logoPath":""})"), std::string::npos);
  EXPECT_EQ(rows[1].before_json, rows[1].after_json);

  auto events = outbox_rows();
  ASSERT_EQ(events.size(), 2u);
  // The outbox events are read in id order and carry exactly the images of the matching audit
  // rows.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(events[i].before_json, rows[i].before_json);
    EXPECT_EQ(events[i].after_json, rows[i].after_json);
  }
  expect_journal_sound();
}

TEST_F(Profile, OnlyAnAdminMayUpdate) {
  // A Treasurer's session is refused with the same Admin-role message as the other admin commands.
  std::string tess = user_with_session("tess", "Treasurer");
  auto r = update_church_profile(profile_input(), tess, state());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Permission denied. This action requires Admin role.");
}

class Logo : public AdminFixture {
 protected:
  // Separate data and pictures folders keep the copy source outside the data folder. FakeApp
  // answers data_ as the app data folder.
  void SetUp() override {
    AdminFixture::SetUp();
    data_ = dir_.path() / "data";
    pictures_ = dir_.path() / "pictures";
    fs::create_directories(data_);
    fs::create_directories(pictures_);
    app_ = std::make_unique<FakeApp>(data_);
  }
  // Writes the given bytes to a file in the pictures folder and answers its path.
  fs::path picture(const std::string& name, const std::string& bytes = "\x89PNG picture") {
    fs::path p = pictures_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  Result<std::string> save(const std::string& source) {
    return save_church_logo(source, admin_token_, *app_, state());
  }
  // Reads the whole file as binary so the copied bytes can be compared exactly.
  static std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path data_, pictures_;
  std::unique_ptr<FakeApp> app_;
};

// The copy name is "church-logo-", then the clock value, then the lowercased extension. For clock
// value N, "Church Logo.PNG" becomes logos/church-logo-N.png. The path given is padded with blanks
// and is still found, and the source remains after the copy.
TEST_F(Logo, CopiesIntoTheLogosFolderUnderATimeStampedName) {
  fs::path source = picture("Church Logo.PNG", "logo bytes");
  const std::uint64_t now = clock_->now();
  auto r = save("  " + source.string() + " ");
  ASSERT_TRUE(r) << r.error();
  fs::path expected = data_ / "logos" / ("church-logo-" + std::to_string(now) + ".png");
  EXPECT_EQ(*r, expected.string());
  EXPECT_EQ(read_file(expected), "logo bytes");
  EXPECT_TRUE(fs::exists(source));
  // The profile is untouched and nothing is audited.
  EXPECT_EQ(text("SELECT logo_path FROM church_profile"), "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);

  // Within the same second a second copy replaces the first; later copies add files.
  ASSERT_TRUE(save(picture("other.png", "second").string()));
  EXPECT_EQ(read_file(expected), "second");
  // After one tick the name uses now + 1, and ".jpeg" keeps its own spelling rather than becoming
  // ".jpg". That leaves two files in the folder.
  clock_->advance(1);
  auto later = save(picture("photo.JPEG").string());
  ASSERT_TRUE(later);
  EXPECT_EQ(fs::path(*later).filename(), "church-logo-" + std::to_string(now + 1) + ".jpeg");
  EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "logos"), fs::directory_iterator()), 2);
}

TEST_F(Logo, ANameWithoutAnExtensionIsCopiedAsPng) {
  // Neither "logo" nor ".hidden" has an extension, so both are copied as ".png". The clock tick
  // gives each copy its own name.
  for (const std::string name : {"logo", ".hidden"}) {
    auto r = save(picture(name).string());
    ASSERT_TRUE(r) << name << ": " << r.error();
    EXPECT_EQ(fs::path(*r).extension(), ".png");
    clock_->advance(1);
  }
  // Only the last extension counts, and it is lowercased: "b.tar.GIF" answers "gif". An unreadable
  // extension byte falls back to "png".
  EXPECT_EQ(logo_extension("/a/b.tar.GIF"), "gif");
  EXPECT_EQ(logo_extension("/a/b.\xff"), "png");
}

TEST_F(Logo, RefusesMissingSourcesFoldersAndOtherFileTypes) {
  // A folder named like an image must be refused just like a missing file.
  fs::create_directories(pictures_ / "folder.png");
  struct Case {
    std::string source, expected;
  };
  // The blank path is checked first. "name." has an empty extension and is refused as a non-image,
  // unlike a name with no extension at all.
  const std::vector<Case> cases = {
      {"   ", "Logo path is required."},
      {(pictures_ / "missing.png").string(), "Selected logo file was not found."},
      {(pictures_ / "folder.png").string(), "Selected logo file was not found."},
      {picture("scan.bmp").string(),
       "Logo must be an image file: png, jpg, jpeg, webp, gif, or svg."},
      {picture("name.").string(), "Logo must be an image file: png, jpg, jpeg, webp, gif, or svg."},
  };
  for (const auto& c : cases) {
    auto r = save(c.source);
    ASSERT_FALSE(r) << c.source;
    EXPECT_EQ(r.error(), c.expected) << c.source;
  }
  // No refusal created the logos folder, so every check runs before the folder is made.
  EXPECT_FALSE(fs::exists(data_ / "logos"));

  std::string viewer = user_with_session("vic", "Viewer");
  auto denied = save_church_logo(picture("ok.png").string(), viewer, *app_, state());
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), "Permission denied. This action requires Admin role.");
}

TEST_F(Logo, FileSystemFailuresAnswerTheirText) {
  // The logos "folder" is a file: it cannot be created.
  std::ofstream(data_ / "logos") << "in the way";
  auto r = save(picture("ok.svg").string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory (os error 20)");

  // After fail_with, app_data_dir fails, and its text is passed through as the command's error.
  app_->fail_with("unknown path: no data folder");
  auto no_dir = save(picture("ok.svg").string());
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error(), "unknown path: no data folder");
}

}  // namespace
