// quintrel-batch and zip archives as data centres deliver them: flat, nested, damaged,
// encrypted, with members that are no volume files or whose names would escape the
// output folder or collide. The archives are built here with libzip.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <set>

#include "batch/batch_archives.h"
#include "platform/zip_members.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

struct Member {
  std::string name;
  std::string bytes;
  bool encrypted = false;
};

// An archive of `members`, deflated, as its bytes.
std::string zip_bytes(const std::vector<Member>& members) {
  ScratchDir dir;
  std::string path = dir.path() + "/a.zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const Member& m : members) {
    // The 0 leaves the buffer with its owner: libzip reads the bytes only at zip_close, so
    // `members` must stay unchanged until then.
    zip_source_t* src = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
    zip_int64_t i = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(i, 0) << m.name;
    if (m.encrypted) {
      EXPECT_EQ(zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, "pw"), 0);
    }
  }
  EXPECT_EQ(zip_close(z), 0);
  return read_file(path);
}

// A channel of the record of `station`, as one file.
std::string channel_file(char station, int chn, int npts = 20) {
  // Each replacement is exactly as long as the stretch it covers (24 and 10 characters), so the
  // text lines keep their length and what follows keeps its columns. The station letter tells two
  // records apart when their member names are the same.
  ChannelSpec c = v2_channel(chn, npts);
  c.text[2].replace(0, 24, "QUAKE OF JUNE 3, 1991   ");
  c.text[6].replace(0, 10, std::string("STATION ") + station + " ");
  return volume_file({c});
}

ProgramResult run_batch(const ScratchDir& dir, const std::vector<std::string>& words) {
  return run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
}

// What quintrel leaves given `files` together in a folder of their own, without them.
std::map<std::string, std::string> joined_run(const std::vector<Member>& files,
                                              const std::vector<std::string>& more_words = {}) {
  // The result is the yardstick for a batch folder: the same files converted by a plain run.
  // Inputs and lock file are taken out, so what is left can be compared with what `folder` gives,
  // which drops the marker and the lock.
  ScratchDir dir;
  std::vector<std::string> words;
  for (const Member& m : files) {
    dir.write(m.name, m.bytes);
    words.push_back(m.name);
  }
  words.push_back("--inline");
  words.insert(words.end(), more_words.begin(), more_words.end());
  ProgramResult r = run_program(dir.path(), words);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> files_left = read_tree(dir.path());
  for (const Member& m : files) files_left.erase(m.name);
  files_left.erase(".quintrel.lock");
  return files_left;
}

std::map<std::string, std::string> folder(const ScratchDir& dir, const std::string& name) {
  std::map<std::string, std::string> files = read_tree(dir.path() + "/" + name);
  EXPECT_EQ(files.erase(".quintrel-batch-done"), 1u) << name << " is not marked done";
  files.erase(".quintrel.lock");
  return files;
}

TEST(BatchArchive, AFlatArchiveIsReadInPlaceItsReadMePassedOver) {
  std::vector<Member> record = {{"CHAN001.V2", channel_file('A', 1)},
                                {"CHAN002.V2", channel_file('A', 2, 22)}};
  ScratchDir dir;
  // The read-me lies between the two channels, so joining them also shows that a passed-over
  // member does not split a record.
  dir.write("dl/st1.zip",
            zip_bytes({record[0], {"README.TXT", "Channels of station A\n"}, record[1]}));
  ProgramResult r = run_batch(dir, {"--join", "-o", "out", "--summary", "t.csv", "dl/st1.zip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "dl/st1.zip/CHAN001.V2 and 1 more  V2   2 channels  ok\n"
            "dl/st1.zip/README.TXT             --   0 channels  passed over: not a volume file\n");
  EXPECT_EQ(summary_without_record(dir.read("t.csv")),  // the record's own: batch_table_test
            "input,folder,volume,channels,rows,status,message\r\n"
            "dl/st1.zip/CHAN001.V2 + dl/st1.zip/CHAN002.V2,out/st1_CHAN_V2,V2,2,20,ok,\r\n"
            "dl/st1.zip/README.TXT,,,,,passed over,passed over: not a volume file\r\n");
  EXPECT_TRUE(folder(dir, "out/st1_CHAN_V2") == joined_run(record));
  // Nothing unpacked beside the archive.
  EXPECT_EQ(read_tree(dir.path() + "/dl").size(), 1u);

  // Without --join each member is a record of its own.
  ScratchDir alone;
  // The same archive again, now without -o, so the folders land in the run's own folder. Each name
  // joins the archive's stem and the member's name: st1 and CHAN001.V2 give st1_CHAN001_V2.
  alone.write("st1.zip", dir.read("dl/st1.zip"));
  r = run_batch(alone, {"st1.zip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(folder(alone, "st1_CHAN001_V2") == joined_run({record[0]}));
  EXPECT_TRUE(folder(alone, "st1_CHAN002_V2") == joined_run({record[1]}));
}

// An event's archive of stations' archives, each with the same member names: one folder
// per station record, named from its own archive.
TEST(BatchArchive, NestedArchivesGiveOneFolderPerStationRecord) {
  // CHAN001.V2 is in both archives, so only the prefixes st1 and st2 keep the folders apart; the
  // ev/ before the archive names does not enter them.
  std::vector<Member> a = {{"CHAN001.V2", channel_file('A', 1)},
                           {"CHAN002.V2", channel_file('A', 2)}};
  std::vector<Member> b = {{"CHAN001.V2", channel_file('B', 1, 30)},
                           {"CHAN003.V2", channel_file('B', 3, 30)}};
  ScratchDir dir;
  dir.write("event.zip", zip_bytes({{"ev/st1.zip", zip_bytes(a)}, {"ev/st2.zip", zip_bytes(b)}}));
  std::vector<std::string> words = {"--join", "-o", "records", "event.zip"};
  std::vector<std::string> run_words;
  // The batch takes --xlsx and the program itself xlsx; a build without the workbook library
  // refuses to write one, so the words are left out there.
  if (kWritesWorkbooks) {
    words.push_back("--xlsx");
    run_words.push_back("xlsx");
  }
  ProgramResult r = run_batch(dir, words);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "event.zip/ev/st1.zip/CHAN001.V2 and 1 more  V2   2 channels  ok\n"
            "event.zip/ev/st2.zip/CHAN001.V2 and 1 more  V2   2 channels  ok\n");
  std::map<std::string, std::string> one = folder(dir, "records/st1_CHAN_V2");
  std::map<std::string, std::string> two = folder(dir, "records/st2_CHAN_V2");
  std::map<std::string, std::string> want_one = joined_run(a, run_words);
  std::map<std::string, std::string> want_two = joined_run(b, run_words);
  // A workbook holds the time it was written.
  for (auto* files : {&one, &two, &want_one, &want_two}) {
    // The count checks that the workbook is there, or absent in a build that writes none, before
    // it drops out of the byte comparison.
    EXPECT_EQ(files->erase("chan.xlsx"), kWritesWorkbooks ? 1u : 0u);
  }
  EXPECT_TRUE(one == want_one);
  EXPECT_TRUE(two == want_two);
}

TEST(BatchArchive, DamagedAndEncryptedArchivesFailAloneAndTheRestGoOn) {
  ScratchDir dir;
  std::string good = zip_bytes({{"CHAN001.V2", channel_file('A', 1)}});
  dir.write("good.zip", good);
  // Cut short: its central directory, at the end, is gone.
  dir.write("cut.zip", good.substr(0, good.size() / 2));
  dir.write("plain.V2", channel_file('C', 1));
  std::vector<std::string> words = {"good.zip", "cut.zip", "plain.V2"};
  std::string want =
      "good.zip/CHAN001.V2  V2   1 channels  ok\n"
      "cut.zip              --   0 channels  damaged archive, not read: Not a zip archive\n"
      "plain.V2             V2   1 channels  ok\n";
  // libzip can be built without AES, and then the locked archive is left out. With it the whole
  // expected text changes, because the label column is as wide as the longest label: 21 characters
  // for locked.zip/CHAN002.V2 against 19 for good.zip/CHAN001.V2.
  if (zip_encryption_method_supported(ZIP_EM_AES_256, 1)) {
    dir.write("locked.zip", zip_bytes({{"CHAN002.V2", channel_file('A', 2), true}}));
    words.push_back("locked.zip");
    want =
        "good.zip/CHAN001.V2    V2   1 channels  ok\n"
        "cut.zip                --   0 channels  damaged archive, not read: Not a zip "
        "archive\n"
        "plain.V2               V2   1 channels  ok\n"
        "locked.zip/CHAN002.V2  --   0 channels  encrypted: cannot be read without its "
        "password\n";
  }
  ProgramResult r = run_batch(dir, words);
  // The cut archive alone makes the status 1, so this holds with or without the locked one.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, want);
  EXPECT_TRUE(fs::exists(dir.path() + "/good_CHAN001_V2/chan001.acc"));
  EXPECT_TRUE(fs::exists(dir.path() + "/plain_V2/plain.acc"));
}

TEST(BatchArchive, MemberNamesAreLabelsOnlyAndNeverLeaveTheOutputFolder) {
  ScratchDir dir;
  // Joined to a/b, three steps up would leave the scratch folder, and the second name is absolute;
  // the third would make a hidden folder if its dot were kept at the front.
  dir.write("a/b/evil.zip", zip_bytes({{"../../../CHAN001.V2", channel_file('A', 1)},
                                       {"/tmp/x y?.V2", channel_file('B', 1)},
                                       {".hidden.V2", channel_file('C', 1)}}));
  ProgramResult r = run_batch(dir, {"-o", "out", "a/b/evil.zip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "a/b/evil.zip/../../../CHAN001.V2  V2   1 channels  ok\n"
            "a/b/evil.zip//tmp/x y?.V2         V2   1 channels  ok\n"
            "a/b/evil.zip/.hidden.V2           V2   1 channels  ok\n");
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(dir.path())) top.insert(e.path().filename());
  EXPECT_EQ(top, (std::set<std::string>{"a", "out"}));
  std::set<std::string> made;
  for (const auto& e : fs::directory_iterator(dir.path() + "/out"))
    made.insert(e.path().filename());
  // Only the last part of each name is used, and the blank, the question mark and the dot become
  // underscores: /tmp/x y?.V2 gives x_y__V2 after the prefix evil.
  EXPECT_EQ(made, (std::set<std::string>{"evil_CHAN001_V2", "evil_x_y__V2", "evil___hidden_V2"}));
  EXPECT_TRUE(fs::exists(dir.path() + "/out/evil_x_y__V2/x_y_.acc"));
  EXPECT_EQ(read_tree(dir.path() + "/a").size(), 1u);
}

// Both members come down to CHAN001.V2 under the prefix dl, so both would be dl_CHAN001_V2. The
// clash is found before any conversion: status 2, nothing on standard output, and dl.zip still
// alone in the folder.
TEST(BatchArchive, MembersWhoseFoldersCollideAreRefusedWhenPlanned) {
  ScratchDir dir;
  dir.write("dl.zip", zip_bytes({{"one/CHAN001.V2", channel_file('A', 1)},
                                 {"two/CHAN001.V2", channel_file('B', 1)}}));
  ProgramResult r = run_batch(dir, {"dl.zip"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "quintrel-batch: dl.zip/one/CHAN001.V2 and dl.zip/two/CHAN001.V2 would share the "
            "output folder dl_CHAN001_V2\n"
            "quintrel-batch: nothing converted; convert such files in batches of their own, "
            "each with its -o DIR\n");
  EXPECT_EQ(read_tree(dir.path()).size(), 1u);
}

TEST(BatchArchive, ArchivesNestedTooDeepAreNotRead) {
  std::string inner = zip_bytes({{"CHAN001.V2", channel_file('A', 1)}});
  // With a depth of 3 the innermost archive is wrapped three times, so deep.zip leads through
  // in.zip/in.zip to a third in.zip that is not opened, and CHAN001.V2 is not listed. The expected
  // text spells out that 3, so it must change with kMaxArchiveDepth.
  for (int level = 0; level < kMaxArchiveDepth; ++level) inner = zip_bytes({{"in.zip", inner}});
  ScratchDir dir;
  dir.write("deep.zip", inner);
  ProgramResult r = run_batch(dir, {"deep.zip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "deep.zip/in.zip/in.zip/in.zip  --   0 channels  an archive nested more than 3 "
            "deep; not read\n");
}

// A nested archive past the memory it may take is written to a temporary file, read as
// the held one is, and removed with the members.
TEST(BatchArchive, ANestedArchivePastTheLimitIsSpilledAndRemoved) {
  std::string volume = channel_file('A', 1, 400);
  ScratchDir dir;
  dir.write("ev.zip", zip_bytes({{"st.zip", zip_bytes({{"CHAN001.V2", volume}})}}));
  auto spilled = [] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
      n += e.path().filename().string().rfind("quintrel-zip-", 0) == 0;
    }
    return n;
  };
  // The system's temporary folder is shared, so files already there are counted first and only the
  // difference is judged.
  std::size_t before = spilled();
  // The first limit keeps st.zip in memory; 0 forces it into a temporary file. The items and the
  // bytes read must be the same both times.
  for (std::size_t limit : {kHeldArchiveBytes, std::size_t{0}}) {
    auto members = std::make_shared<ZipMembers>();
    std::vector<BatchInput> items;
    expand_archive("ev.zip", dir.path() + "/ev.zip", *members, items, limit);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "ev.zip/st.zip/CHAN001.V2");
    EXPECT_EQ(items[0].name, "CHAN001.V2");
    // The prefix is the nearest archive's stem: st, not ev.
    EXPECT_EQ(items[0].prefix, "st");
    EXPECT_EQ(spilled(), before + (limit == 0 ? 1 : 0));
    int err = 0;
    std::unique_ptr<ByteSource> in = members->open_read(items[0].origin, err);
    ASSERT_TRUE(in);
    // One byte more than expected, so a member that runs too long fails the comparison instead of
    // being cut to fit.
    std::string got(volume.size() + 1, '\0');
    std::size_t n = 0;
    // A read may give fewer bytes than asked, so it is repeated until it gives 0 at the end or a
    // negative number on failure.
    for (long k; (k = in->read(got.data() + n, got.size() - n)) > 0;)
      n += static_cast<std::size_t>(k);
    got.resize(n);
    EXPECT_TRUE(got == volume);
    // The reader goes first, then the members it came from; with them the temporary file must be
    // gone.
    in.reset();
    members.reset();
    EXPECT_EQ(spilled(), before);
  }
}

}  // namespace
}  // namespace quintrel::testing
