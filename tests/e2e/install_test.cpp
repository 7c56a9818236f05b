// The installation: "cmake --install" of this build into a fresh prefix puts
// the two programs and their manual pages there, and nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

namespace quintrel::testing {
namespace {

TEST(Install, ProgramsAndManualPagesUnderThePrefix) {
  ScratchDir prefix;
  ProgramResult r = run_executable(QUINTREL_CMAKE_COMMAND, prefix.path(),
                                   {"--install", QUINTREL_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::map<std::string, std::string> tree = read_tree(prefix.path());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : tree) names.push_back(name);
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
  }
}

}  // namespace
}  // namespace quintrel::testing
