// The window's private scheme and the page facilities' pure logic: which
// address serves which file, with which type, and what is refused.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "facility_logic.h"
#include "scheme.h"

using namespace pennaroy::app;
namespace fs = std::filesystem;

namespace {

// Compresses at quality 5 with the default window, into a buffer sized to the encoder's worst case
// plus 16 bytes of slack. BrotliEncoderCompress writes the real compressed length back into size,
// and the string is cut to that length. A failed compression is reported, but the test still goes
// on with whatever bytes are in out.
std::string brotli(const std::string& in) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small embedded table built the way the build tool builds the real one.
struct FixtureTable {
  // The entries cover a multibyte UTF-8 script and a binary file. The explicit length 10 keeps the
  // two trailing NUL bytes, which the literal alone would cut off at the first NUL.
  std::vector<std::string> originals{"<!doctype html><title>app</title>",
                                     "console.log('caf\xc3\xa9');", "body{color:#1f2937}",
                                     std::string("\x89PNG\r\n\x1a\n\0\0", 10)};
  // Kept index-aligned with originals and packed: entry i of each describes the same file.
  std::vector<std::string> paths{"/index.html", "/assets/index-abc.js", "/assets/index-abc.css",
                                 "/favicon.png"};
  // Holds the compressed bytes that files points into. It is filled completely before any pointer
  // is taken, and must not change afterwards. A copied FixtureTable would still point into the
  // source object's strings.
  std::vector<std::string> packed;
  std::vector<EmbeddedFile> files;

  FixtureTable() {
    for (const auto& o : originals) packed.push_back(brotli(o));
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // Each entry holds the path, its derived type, a pointer to and length of the compressed
      // bytes, and the uncompressed length. That last field is checked when the file is unpacked,
      // as the wrong-size case below shows.
      files.push_back({paths[i], content_type_for_path(paths[i]),
                       reinterpret_cast<const unsigned char*>(packed[i].data()), packed[i].size(),
                       originals[i].size()});
    }
  }
  // The returned table still refers to this fixture's packed strings, so the fixture must outlive
  // every use of it.
  EmbeddedTable table() const { return files; }
};

// Owns a fresh, uniquely named directory for one test and deletes it with all its contents when
// the test ends.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "pennaroy-scheme-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place inside tmpl's buffer and creates the directory. The
    // result is copied into path_ before tmpl goes away.
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // Uses the error_code overload, so a failed cleanup cannot throw out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& p, const std::string& bytes) {
  // Binary mode writes the bytes unchanged, and an existing file is truncated.
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

}  // namespace

TEST(Scheme, PolicyIsTheExactConfiguredText) {
  EXPECT_EQ(kContentSecurityPolicy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: "
            "https://asset.localhost");
  // 99 is the sum of the pieces: 12+8 for default-src, 10+7+17 for style-src, and 8+7+7+23 for
  // img-src.
  EXPECT_EQ(kContentSecurityPolicy.size(), 99u);
}

TEST(Scheme, PageCarriesThePolicyAsTheFirstElementOfItsHead) {
  const std::string html =
      "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"UTF-8\" />\n"
      "    <title>app</title>\n  </head>\n  <body><div "
      "id=\"root\">\xE2\x9C\xA6</div></body>\n</html>";
  const auto page = page_under_policy(html);
  ASSERT_TRUE(page.has_value());
  // The policy's quotes are single ones: the attribute carries it as written.
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(kContentSecurityPolicy) + "\">";
  // Adding 6, the length of "<head>", puts the insertion point just past the opening tag. The
  // expected page is therefore the original with the meta tag spliced in there and every other
  // byte left unchanged, including the multibyte character in the body.
  const std::size_t head = html.find("<head>") + 6;
  EXPECT_EQ(*page, html.substr(0, head) + meta + html.substr(head));

  // A page with no head is not given this way (the window asks the scheme).
  EXPECT_FALSE(page_under_policy("<!doctype html><body>no head</body>").has_value());
  EXPECT_FALSE(page_under_policy("").has_value());
}

// The cases pin down three rules. The extension match ignores case (JPEG). A leading dot alone, as
// in "/.hidden", is no extension. Only the last extension counts, so ".tar.unknown" falls back to
// octet-stream.
TEST(Scheme, ContentTypesFollowTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-DJUQZgbk.js", "text/javascript; charset=utf-8"},
      {"/assets/index-ZIFOWsE0.css", "text/css; charset=utf-8"},
      {"/favicon.png", "image/png"},
      {"/icons.svg", "image/svg+xml"},
      {"/logos/church-logo-1.JPEG", "image/jpeg"},
      {"/x.webp", "image/webp"},
      {"/x.gif", "image/gif"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/no-extension", "application/octet-stream"},
      {"/.hidden", "application/octet-stream"},
      {"/archive.tar.unknown", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for_path(c.path), c.type) << c.path;
}

// The cases fix these rules. An empty path or a bare host serves index.html. Query and fragment
// are dropped. Percent escapes are decoded before lookup (%2D becomes "-"). Scheme and host ignore
// case, but the path does not. Trailing slashes, dot segments, a lone "%" and an encoded NUL are
// all refused with 404, as are any other host or scheme.
TEST(Scheme, ServesEmbeddedFilesUnpackedAndRefusesOtherPaths) {
  FixtureTable fx;
  struct Case {
    const char* uri;
    int status;
    int file;  // index into the fixture, or -1
  } cases[] = {
      {"pennaroy://app/index.html", 200, 0},
      {"pennaroy://app/", 200, 0},
      {"pennaroy://app", 200, 0},
      {"pennaroy://app/assets/index-abc.js", 200, 1},
      {"pennaroy://app/assets/index-abc.js?v=2#top", 200, 1},
      {"pennaroy://app/assets/index%2Dabc.css", 200, 2},
      {"pennaroy://app/favicon.png", 200, 3},
      {"PENNAROY://APP/favicon.png", 200, 3},
      {"pennaroy://app/missing.js", 404, -1},
      {"pennaroy://app/assets/../index.html", 404, -1},
      {"pennaroy://app/Index.html", 404, -1},
      {"pennaroy://app/index.html/", 404, -1},
      {"pennaroy://app/%", 404, -1},
      {"pennaroy://app/index.html%00", 404, -1},
      {"pennaroy://other/index.html", 404, -1},
      {"https://app/index.html", 404, -1},
      {"", 404, -1},
  };
  for (const auto& c : cases) {
    // No logos folder is given, so only the embedded table can answer.
    SchemeResponse r = answer_scheme_request(c.uri, fx.table(), std::nullopt);
    EXPECT_EQ(r.status, c.status) << c.uri;
    if (c.file >= 0) {
      // A success must return the uncompressed original, not the stored compressed bytes.
      EXPECT_EQ(r.body, fx.originals[c.file]) << c.uri;
      EXPECT_EQ(r.content_type, content_type_for_path(fx.paths[c.file])) << c.uri;
    }
  }
}

TEST(Scheme, DamagedEmbeddedFileIsAnErrorNotGarbage) {
  const std::string garbage = "this is not brotli data at all";
  EmbeddedFile bad{"/index.html", "text/html; charset=utf-8",
                   reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size(), 100};
  std::vector<EmbeddedFile> table{bad};
  EXPECT_FALSE(unpack_embedded(bad).has_value());
  SchemeResponse r = answer_scheme_request("pennaroy://app/index.html", table, std::nullopt);
  // A stream that cannot be unpacked gives 500, not 404, so a damaged file stays distinct from a
  // missing one.
  EXPECT_EQ(r.status, 500);

  // A right stream whose recorded size is wrong is refused as well.
  std::string packed = brotli("hello");
  EmbeddedFile wrong_size{"/a.txt", "text/plain",
                          reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), 4};
  EXPECT_FALSE(unpack_embedded(wrong_size).has_value());
}

TEST(Scheme, ServesOnlyImageFilesDirectlyInsideTheLogosFolder) {
  FixtureTable fx;
  TempDir tmp;
  fs::path data = tmp.path();
  fs::path logos = data / "logos";
  fs::create_directories(logos / "sub");
  // The database and outside.png sit beside logos, not inside it. They are the targets that the
  // escape attempts below try to reach.
  write_file(data / "brackwold.sqlite3", "SQLite format 3");
  write_file(data / "outside.png", "outside");
  write_file(logos / "church-logo-1716400000.png", "PNGDATA");
  write_file(logos / "CHURCH-LOGO-2.SVG", "<svg/>");
  write_file(logos / "a b#1.webp", "WEBP");
  write_file(logos / "notes.txt", "text");
  write_file(logos / ".hidden.png", "hidden");
  write_file(logos / "sub" / "inner.png", "inner");
  // The link points at an image outside the folder, and folder.png is a directory with an image
  // name. Both must be refused, even though their names alone look acceptable.
  fs::create_symlink(data / "outside.png", logos / "link.png");
  fs::create_directory(logos / "folder.png");

  struct Case {
    const char* uri;
    int status;
    const char* body;
    const char* type;
  } cases[] = {
      {"pennaroy://app/logos/church-logo-1716400000.png", 200, "PNGDATA", "image/png"},
      {"pennaroy://app/logos/CHURCH-LOGO-2.SVG", 200, "<svg/>", "image/svg+xml"},
      {"pennaroy://app/logos/a%20b%231.webp", 200, "WEBP", "image/webp"},
      {"pennaroy://app/logos/church-logo-1716400000.png?x=1", 200, "PNGDATA", "image/png"},
      {"pennaroy://app/logos/", 404, nullptr, nullptr},
      {"pennaroy://app/logos/missing.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/notes.txt", 404, nullptr, nullptr},
      {"pennaroy://app/logos/.hidden.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/sub/inner.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/sub%2Finner.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/..%2Foutside.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/%2E%2E%2Foutside.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/..%5Coutside.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/../outside.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/..", 404, nullptr, nullptr},
      {"pennaroy://app/logos/%2Ftmp%2Fx.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/link.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/folder.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/x.png%00.png", 404, nullptr, nullptr},
      {"pennaroy://app/logos/..%2Fbrackwold.sqlite3", 404, nullptr, nullptr},
  };
  // The cases show that only regular, non-hidden image files lying directly in logos are served.
  // Encoded slashes, backslashes and dot segments never reach a file outside the folder.
  for (const auto& c : cases) {
    SchemeResponse r = answer_scheme_request(c.uri, fx.table(), logos);
    EXPECT_EQ(r.status, c.status) << c.uri;
    if (c.body != nullptr) {
      EXPECT_EQ(r.body, c.body) << c.uri;
      EXPECT_EQ(r.content_type, c.type) << c.uri;
    } else {
      // Every refusal carries the same literal body, whatever the reason for it.
      EXPECT_EQ(r.body, "Not Found") << c.uri;
    }
  }

  // Before the data folder is known, no logo is served.
  EXPECT_EQ(answer_scheme_request("pennaroy://app/logos/church-logo-1716400000.png", fx.table(),
                                  std::nullopt)
                .status,
            404);
}

// Allowed targets are the app origin itself, about:blank and blobs created by the app origin.
// Other hosts, web and loopback addresses, file, data, javascript, about:srcdoc, foreign blobs and
// the empty string are all refused.
TEST(Scheme, NavigationStaysOnTheAppOrigin) {
  struct Case {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"pennaroy://app/index.html", true},
      {"pennaroy://app/", true},
      {"about:blank", true},
      {"blob:pennaroy://app/0b7e1f0c-4f55-4c6e-9d0b-5a3d1a9f5c11", true},
      {"pennaroy://evil/index.html", false},
      {"https://example.org/", false},
      {"http://127.0.0.1:5173/", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<script>1</script>", false},
      {"blob:https://example.org/abc", false},
      {"javascript:alert(1)", false},
      {"about:srcdoc", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_navigation(c.uri), c.allowed) << c.uri;
  EXPECT_TRUE(is_app_uri("pennaroy://app/index.html#x"));
  // The host must match exactly. A host that merely starts with "app" is not the app.
  EXPECT_FALSE(is_app_uri("pennaroy://application/index.html"));
}

TEST(PageFacilities, DialogFiltersBecomeCaseInsensitiveGlobs) {
  // Each letter becomes a bracketed lower/upper pair, and other characters pass through, as in
  // "mp4" giving "*.[mM][pP]4". A "*" inside an extension becomes "[*]", so it matches only a
  // literal star.
  EXPECT_EQ(extension_glob("png"), "*.[pP][nN][gG]");
  EXPECT_EQ(extension_glob("bwbackup"), "*.[bB][wW][bB][aA][cC][kK][uU][pP]");
  EXPECT_EQ(extension_glob("mp4"), "*.[mM][pP]4");
  EXPECT_EQ(extension_glob("a*"), "*.[aA][*]");

  auto filters = read_dialog_filters(nlohmann::json::parse(
      R"([{"name":"Images","extensions":["png",".jpg"]},{"name":"All","extensions":["*"]}])"));
  ASSERT_TRUE(filters.has_value());
  ASSERT_EQ(filters->size(), 2u);
  EXPECT_EQ((*filters)[0].name, "Images");
  EXPECT_EQ((*filters)[0].patterns, (std::vector<std::string>{"*.[pP][nN][gG]", "*.[jJ][pP][gG]"}));
  EXPECT_EQ((*filters)[1].patterns, (std::vector<std::string>{"*"}));

  // Null JSON yields an empty list rather than a failure. The bad inputs are a non-array, a
  // missing extensions field, a non-string name, a non-string extension and a non-object entry.
  // Each of them yields nullopt.
  EXPECT_TRUE(read_dialog_filters(nlohmann::json())->empty());
  for (const char* bad : {R"("png")", R"([{"name":"x"}])", R"([{"name":1,"extensions":[]}])",
                          R"([{"name":"x","extensions":[1]}])", R"([5])"}) {
    EXPECT_FALSE(read_dialog_filters(nlohmann::json::parse(bad)).has_value()) << bad;
  }
}

TEST(PageFacilities, PathJoiningAndSaveDefaults) {
  struct Case {
    const char* parts;
    const char* joined;
  } cases[] = {
      {R"(["/home/u/Downloads","audit-log-report-2026-05-22-en.csv"])",
       "/home/u/Downloads/audit-log-report-2026-05-22-en.csv"},
      {R"(["/home/u/Downloads/","a.csv"])", "/home/u/Downloads/a.csv"},
      {R"(["/a","","b"])", "/a/b"},
      {R"(["/a","/b"])", "/b"},
      {R"([])", ""},
  };
  for (const auto& c : cases) {
    auto joined = join_path_parts(nlohmann::json::parse(c.parts));
    ASSERT_TRUE(joined.has_value()) << c.parts;
    EXPECT_EQ(*joined, c.joined) << c.parts;
  }
  EXPECT_FALSE(join_path_parts(nlohmann::json::parse(R"(["/a",2])")).has_value());
  EXPECT_FALSE(join_path_parts(nlohmann::json::parse(R"("/a")")).has_value());

  TempDir tmp;
  // When the folder exists, the path splits into folder and name. When it does not exist, the
  // folder is emptied and the name kept. A path that is itself an existing directory gives that
  // folder with an empty name.
  SaveDefault d = split_save_default((tmp.path() / "report.csv").string());
  EXPECT_EQ(d.folder, tmp.path().string());
  EXPECT_EQ(d.name, "report.csv");
  d = split_save_default("/no/such/folder/report.csv");
  EXPECT_EQ(d.folder, "");
  EXPECT_EQ(d.name, "report.csv");
  d = split_save_default(tmp.path().string());
  EXPECT_EQ(d.folder, tmp.path().string());
  EXPECT_EQ(d.name, "");
  d = split_save_default("");
  EXPECT_EQ(d.folder, "");
  EXPECT_EQ(d.name, "");
}

TEST(PageFacilities, DownloadsTakeAFreeNameInTheDownloadsFolder) {
  TempDir tmp;
  std::string dir = tmp.path().string();
  // A taken name gets " (n)" before its extension, with n counting up from 1. Existence is checked
  // only at the moment of the call.
  EXPECT_EQ(download_destination(dir, "report.csv"), dir + "/report.csv");
  write_file(tmp.path() / "report.csv", "x");
  EXPECT_EQ(download_destination(dir, "report.csv"), dir + "/report (1).csv");
  write_file(tmp.path() / "report (1).csv", "x");
  EXPECT_EQ(download_destination(dir, "report.csv"), dir + "/report (2).csv");
  // A suggested name never leaves the folder.
  EXPECT_EQ(download_destination(dir, "../../etc/passwd"), dir + "/passwd");
  EXPECT_EQ(download_destination(dir, "..\\x.csv"), dir + "/x.csv");
  EXPECT_EQ(download_destination(dir, ""), dir + "/download");
  EXPECT_EQ(download_destination(dir, ".."), dir + "/download");
}

TEST(PageFacilities, OnlyGrantedFacilitiesAreOffered) {
  for (const char* op : {"openFile", "openFolder", "saveFile", "downloadDir", "joinPath"}) {
    EXPECT_TRUE(facility_granted(op)) << op;
  }
  // Names must match exactly, so "OpenFile" is refused despite differing only in case.
  for (const char* op : {"readFile", "writeFile", "message", "", "OpenFile"}) {
    EXPECT_FALSE(facility_granted(op)) << op;
  }
}

TEST(PageFacilities, ConfirmationPromptSpeaksThePageLanguage) {
  struct Case {
    const char* lang;
    const char* cancel;
    const char* ok;
  };
  // Spanish is chosen by the primary subtag "es" in any case, with or without a region. "e" and
  // "est" do not match and fall back to English, and the title never changes.
  for (const Case& c : std::initializer_list<Case>{{"es", "Cancelar", "Aceptar"},
                                                   {"es-MX", "Cancelar", "Aceptar"},
                                                   {"ES", "Cancelar", "Aceptar"},
                                                   {"en", "Cancel", "OK"},
                                                   {"", "Cancel", "OK"},
                                                   {"e", "Cancel", "OK"},
                                                   {"est", "Cancel", "OK"},
                                                   {"fr", "Cancel", "OK"}}) {
    const PromptLabels labels = prompt_labels(c.lang);
    EXPECT_EQ(labels.title, "Pennaroy") << c.lang;
    EXPECT_EQ(labels.cancel, c.cancel) << c.lang;
    EXPECT_EQ(labels.ok, c.ok) << c.lang;
  }
}
