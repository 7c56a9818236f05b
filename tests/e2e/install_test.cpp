// The installation: "cmake --install" of this build into a fresh prefix puts
// the two programs, stripped, and their manual pages there, and nothing else.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

// `size` is the header's sh_size; for the .debug sections added up below, that is the room they
// take in the file.
struct Section {
  std::string name;
  std::size_t size;
};

// The sections of a 64-bit ELF file; empty when it is none.
std::vector<Section> sections_of(const std::string& bytes) {
  Elf64_Ehdr eh;
  // The length is tested first, so that the identification bytes and the header copied below lie
  // within the string. "#!/bin/sh\n", 10 bytes against a 64-byte header, already ends here.
  if (bytes.size() < sizeof eh || bytes.compare(0, SELFMAG, ELFMAG) != 0 ||
      bytes[EI_CLASS] != ELFCLASS64) {
    return {};
  }
  std::memcpy(&eh, bytes.data(), sizeof eh);
  // Copies the i-th section header, stepping by the entry size the file itself states. A header
  // that would run past the end of the file comes back all zero.
  auto header = [&](std::size_t i) {
    Elf64_Shdr sh{};
    std::size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (at + sizeof sh <= bytes.size()) std::memcpy(&sh, bytes.data() + at, sizeof sh);
    return sh;
  };
  // A section header holds no name, just an offset into the string section that e_shstrndx picks,
  // so that section's header is needed first.
  Elf64_Shdr names = header(eh.e_shstrndx);
  std::vector<Section> out;
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh = header(i);
    std::size_t at = names.sh_offset + sh.sh_name;
    // The string's own closing NUL ends a name that would otherwise run past the last byte. Entry
    // 0, the reserved one, is listed as well.
    if (at < bytes.size()) out.push_back({bytes.c_str() + at, sh.sh_size});
  }
  return out;
}

bool has_section(const std::vector<Section>& sections, const std::string& name) {
  return std::any_of(sections.begin(), sections.end(),
                     [&](const Section& s) { return s.name == name; });
}

// Tries the ELF reader on a file that must have these sections. The install test looks for names
// that must be absent, and a reader that found too little would let it pass. /proc/self/exe is
// Linux's link to the running program, so this test fails if the test program is stripped.
TEST(Install, SectionNamesOfThisTestProgram) {
  // The reader itself: the built test program carries its symbol table.
  std::vector<Section> sections = sections_of(read_file("/proc/self/exe"));
  EXPECT_TRUE(has_section(sections, ".text"));
  EXPECT_TRUE(has_section(sections, ".symtab"));
  EXPECT_FALSE(has_section(sections, ".no_such_section"));
  EXPECT_TRUE(sections_of("#!/bin/sh\n").empty());
}

// Installs into an empty folder, so the tree read back is the installation alone, then checks the
// file list, the manual pages, a run of each program and what stripping removed.
TEST(Install, ProgramsAndManualPagesUnderThePrefix) {
  ScratchDir prefix;
  ProgramResult r = run_executable(QUINTREL_CMAKE_COMMAND, prefix.path(),
                                   {"--install", QUINTREL_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::map<std::string, std::string> tree = read_tree(prefix.path());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : tree) names.push_back(name);
  // The names come out of a std::map in byte order, and the expected list must keep that order:
  // "quintrel-batch.1" stands before "quintrel.1" because '-' sorts before '.'.
  EXPECT_EQ(names, (std::vector<std::string>{"bin/quintrel", "bin/quintrel-batch",
                                             "share/man/man1/quintrel-batch.1",
                                             "share/man/man1/quintrel.1"}));
  for (const char* page : {"quintrel.1", "quintrel-batch.1"}) {
    EXPECT_EQ(tree["share/man/man1/" + std::string(page)],
              read_file(std::string(QUINTREL_SOURCE_DIR) + "/man/" + page))
        << page;
  }

  // The installed programs run from there.
  std::string version = std::string(" ") + QUINTREL_VERSION + " (format v2.5 1/14)\n";
  for (const char* program : {"quintrel", "quintrel-batch"}) {
    std::string path = prefix.path() + "/bin/" + program;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << path;
    ProgramResult v = run_executable(path, prefix.path(), {"--version"});
    EXPECT_EQ(v.out, program + version);
    EXPECT_EQ(v.status, 0) << program;

    // Stripped: no debug information and no symbol table, and smaller than the
    // build's copy by at least the debug information that copy carries.
    std::string installed = tree["bin/" + std::string(program)];
    std::vector<Section> sections = sections_of(installed);
    ASSERT_FALSE(sections.empty()) << program << " is no ELF file";
    for (const Section& s : sections) {
      // rfind from position 0 can match just at the start of the name, so this is a prefix test
      // that catches .debug_info and .debug_line alike.
      EXPECT_TRUE(s.name.rfind(".debug", 0) != 0 && s.name != ".symtab")
          << program << ": " << s.name;
    }
    std::string built = read_file(std::string(QUINTREL_BUILD_DIR) + "/" + program);
    // If, say, the build's copy has 900000 bytes, 300000 of them in .debug sections, the installed
    // one may have 600000 at most. A build without debug information gives 0 here, and the check
    // then asks only that the installed file is no larger.
    std::size_t debug = 0;
    for (const Section& s : sections_of(built)) {
      if (s.name.rfind(".debug", 0) == 0) debug += s.size;
    }
    EXPECT_LE(installed.size() + debug, built.size()) << program;
  }
}

// The first Quick start command of the README on a machine without GoogleTest:
// configure, build only the program, convert the bundled example. The console
// must show what the README says it shows.
TEST(QuickStart, BuildsOnlyTheProgramAndConvertsTheExample) {
  ScratchDir scratch;
  std::string build = scratch.path() + "/build";
  // Disabling the package makes find_package(GTest) fail even where GoogleTest is installed, which
  // stands in for a machine without it; the other option lets the configure step go on regardless.
  ProgramResult conf =
      run_executable(QUINTREL_CMAKE_COMMAND, scratch.path(),
                     {"-S", QUINTREL_SOURCE_DIR, "-B", build,
                      "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DQUINTREL_REQUIRE_GTEST=OFF"});
  ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
  EXPECT_NE(conf.err.find("GoogleTest not found: only the programs are built"), std::string::npos)
      << conf.err;
  ProgramResult made = run_executable(QUINTREL_CMAKE_COMMAND, scratch.path(),
                                      {"--build", build, "--target", "quintrel", "-j", "4"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_FALSE(std::filesystem::exists(build + "/quintrel_tests")) << "the tests are not built";
  EXPECT_FALSE(std::filesystem::exists(build + "/quintrel-batch")) << "only what it runs";

  scratch.write("demo/quake_v2.v2", read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2"));
  ProgramResult run =
      run_executable(build + "/quintrel", scratch.path() + "/demo", {"quake_v2.v2", "overwrite"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::string readme = read_file(std::string(QUINTREL_SOURCE_DIR) + "/README.md");
  std::size_t from = readme.find("```text\nQuintrel  quake_v2.v2");
  ASSERT_NE(from, std::string::npos) << "the README shows the console of the example";
  // Skips the 8 characters of "```text\n", so `shown` begins at "Quintrel" and ends before the
  // closing fence, with its last newline. It must equal the whole standard output: a change to the
  // console text needs the same change in the README.
  from += 8;
  std::string shown = readme.substr(from, readme.find("```", from) - from);
  EXPECT_EQ(run.out, shown);
  EXPECT_EQ(run.err, "");
  for (const char* name : {"quake_v2.acc", "quake_v2.vel", "quake_v2.dis", "Chn012v2.Hdr"}) {
    EXPECT_TRUE(std::filesystem::exists(scratch.path() + "/demo/" + name)) << name;
  }
}

// The same on a machine without libxlsxwriter: outside CI the program is built all the
// same, converts the example, and refuses the xlsx word; where the library is required,
// the configure step stops naming it.
TEST(QuickStart, WithoutTheWorkbookLibraryTheProgramIsBuiltAndRefusesTheWord) {
  ScratchDir scratch;
  std::string build = scratch.path() + "/build";
  // With PkgConfig disabled the configure step does not find libxlsxwriter, even where it is
  // installed.
  ProgramResult conf =
      run_executable(QUINTREL_CMAKE_COMMAND, scratch.path(),
                     {"-S", QUINTREL_SOURCE_DIR, "-B", build,
                      "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DQUINTREL_REQUIRE_GTEST=OFF",
                      "-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON", "-DQUINTREL_REQUIRE_XLSX=OFF"});
  ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
  EXPECT_NE(conf.err.find("libxlsxwriter not found: the programs are built without the workbook"),
            std::string::npos)
      << conf.err;
  ProgramResult made = run_executable(QUINTREL_CMAKE_COMMAND, scratch.path(),
                                      {"--build", build, "--target", "quintrel", "-j", "4"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;

  scratch.write("demo/quake_v2.v2", read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2"));
  const std::string demo = scratch.path() + "/demo";
  ProgramResult run = run_executable(build + "/quintrel", demo, {"quake_v2.v2", "overwrite"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(std::filesystem::exists(demo + "/quake_v2.acc"));
  // Runs in the folder of the conversion that just succeeded, so the one thing changed is the
  // added word. The missing quake_v2.xlsx shows that the refusal leaves no started workbook
  // behind.
  ProgramResult refused =
      run_executable(build + "/quintrel", demo, {"quake_v2.v2", "overwrite", "xlsx"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "The xlsx word needs libxlsxwriter, which this program was built without; stop\n");
  EXPECT_FALSE(std::filesystem::exists(demo + "/quake_v2.xlsx"));

  // Here the configure step alone is run, in a folder of its own, and it must fail: any status but
  // 0 will do, as long as the library is named.
  ScratchDir required;
  ProgramResult stopped =
      run_executable(QUINTREL_CMAKE_COMMAND, required.path(),
                     {"-S", QUINTREL_SOURCE_DIR, "-B", required.path() + "/build",
                      "-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON", "-DQUINTREL_REQUIRE_XLSX=ON"});
  EXPECT_NE(stopped.status, 0);
  EXPECT_NE(stopped.err.find("libxlsxwriter was not found"), std::string::npos) << stopped.err;
}

}  // namespace
}  // namespace quintrel::testing
