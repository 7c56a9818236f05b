// The real program with the "plot" word on a large record: the page stays small
// and the run's memory does not grow with the values, as the page is drawn from
// the column files read back, a pixel column at a time.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(PlotRuns, ALargeRecordGivesASmallPageWithFlatMemory) {
  ScratchDir dir;
  const int nchn = 50, npts = 30000;
  {
    std::ofstream out(dir.path() + "/big.v2", std::ios::binary);
    for (int sta = 1; sta <= nchn; ++sta) {
      for (const std::string& l : v2_channel(sta, npts).lines()) out << l << "\r\n";
    }
  }
  ProgramResult r = run_program(dir.path(), {"big.v2", "plot"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("File big.html written with 3 panels of plots.\n"), std::string::npos);
  std::string page = read_file(dir.path() + "/big.html");
  EXPECT_EQ(count(page, "<svg "), 3u);
  EXPECT_EQ(count(page, "<path "), 3u * nchn);
  // 30,000 values a trace, at most two points for each of 800 pixel columns.
  EXPECT_LT(page.size(), 2'000'000u);
  if (!kSanitized) {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    EXPECT_LT(u.ru_maxrss, 40 * 1024);
  }
}

// A folder in the way of the page, under either of its names: the run ends naming it, with
// the message every output gives, before anything is converted, and leaves the folder
// and no page.
TEST(PlotRuns, AFolderInThePagesWayEndsTheRunNamingIt) {
  namespace fs = std::filesystem;
  std::string v2 = read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2");
  for (const char* blocker : {"quake_v2.html.part", "quake_v2.html"}) {
    ScratchDir dir;
    dir.write("quake_v2.v2", v2);
    fs::create_directory(dir.path() + "/" + blocker);
    ProgramResult r = run_program(dir.path(), {"quake_v2.v2", "plot"});
    EXPECT_EQ(r.status, 1) << blocker;
    const std::string message =
        "Output file \"" + std::string(blocker) + "\" is a directory, not a regular file; stop";
    EXPECT_NE(r.err.find(message), std::string::npos) << blocker << "\n" << r.err;
    EXPECT_EQ(r.out.find("File quake_v2.html written"), std::string::npos) << blocker;
    EXPECT_TRUE(fs::is_directory(dir.path() + "/" + blocker)) << blocker;
    std::string other =
        std::string(blocker) == "quake_v2.html" ? "quake_v2.html.part" : "quake_v2.html";
    EXPECT_FALSE(fs::exists(dir.path() + "/" + other)) << blocker;
    EXPECT_FALSE(fs::exists(dir.path() + "/quake_v2.dis")) << blocker << ": it converted";
  }
}

}  // namespace
}  // namespace quintrel::testing
