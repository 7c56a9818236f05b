/*
 * Supplies the groundwork for the tests: temporary folders, whole-file reading and writing,
 * program runs with captured output, and clean-up of text before comparison. A run forks a child
 * on three pipes, feeds and drains them at the same time, and collects the exit status last. Files
 * are handled in binary, so line ends reach the comparisons unchanged.
 */
#include "testing/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace quintrel::testing {

ScratchDir::ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "quintrel-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer it is given, so the string must be writable and holds
  // the real folder name only afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error code form does not throw on a failed removal, which matters in a destructor.
  fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
  fs::path p = fs::path(path_) / name;
  // Lets a name hold folders, as in "sub/a.v2".
  fs::create_directories(p.parent_path());
  write_file(p.string(), content);
}

std::string ScratchDir::read(const std::string& name) const {
  return read_file((fs::path(path_) / name).string());
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened gives an empty string, not an exception.
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::map<std::string, std::string> read_tree(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) {
      // Keys are relative to dir, so trees from different folders can be compared. Empty folders
      // leave no trace.
      files[fs::relative(e.path(), dir).string()] = read_file(e.path().string());
    }
  }
  return files;
}

std::string drain(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // Zero comes once no write end of the pipe is open any more; an error ends the loop too. The
    // descriptor belongs to this function, which closes it.
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return s;
}

ProgramResult run_program(const std::string& dir, const std::vector<std::string>& words,
                          const std::string& input) {
  return run_executable(QUINTREL_BINARY, dir, words, input);
}

void exec_in(const std::string& dir, const std::string& program,
             const std::vector<std::string>& words) {
  // Meant for a forked child: it never returns. Status 126 tells of a folder that could not be
  // entered, 127 of a program that could not be started. As the folder changes first, a relative
  // program path is looked up from dir.
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  std::string prog = program;
  // execv wants pointers to writable characters, so the words are copied; the copy must not change
  // once argv points into it.
  std::vector<std::string> copy = words;
  std::vector<char*> argv{prog.data()};
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(prog.c_str(), argv.data());
  ::_exit(127);
}

ProgramResult run_executable(const std::string& program, const std::string& dir,
                             const std::vector<std::string>& words, const std::string& input) {
  // A program that ends without reading its input closes the pipe: the write then fails
  // rather than killing the test.
  static const bool no_sigpipe = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)no_sigpipe;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe)) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // The originals must go after the dup2 calls: a child still holding the write end of its own
    // input pipe would never see that input end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      ::close(fd);
    }
    exec_in(dir, program, words);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // Input is written on a thread of its own, because a pipe holds a limited amount: with large
  // input and output, parent and child could each block on a full pipe. A write may take only
  // part, so off moves on by what was accepted.
  std::thread feeder([&] {
    std::size_t off = 0;
    while (off < input.size()) {
      ssize_t n = ::write(in_pipe[1], input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    ::close(in_pipe[1]);
  });
  ProgramResult r;
  std::thread err_reader([&] { r.err = drain(err_pipe[0]); });
  r.out = drain(out_pipe[0]);
  // r.err belongs to the reader thread until this join. The child is waited for only after the
  // pipes are drained, since it could not end while blocked on a full one.
  err_reader.join();
  feeder.join();
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

std::string mask_dates(const std::string& text) {
  // A one-digit month or hour is padded with a blank: " 1/05/14 at  9:07:03" becomes "<date>".
  static const std::regex stamp("[ 0-9][0-9]/[0-9]{2}/[0-9]{2} at [ 0-9][0-9]:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, stamp, "<date>");
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string summary_without_record(const std::string& table) {
  std::string out;
  for (std::size_t start = 0; start < table.size();) {
    std::size_t end = table.find("\r\n", start);
    if (end == std::string::npos) end = table.size();
    std::size_t cut = end;
    // Steps back over five commas to drop the last five fields: "a,b,c,d,e,f,g" becomes "a,b".
    // With fewer commas the search runs out of text or into the line before, and the line is kept
    // whole.
    for (int i = 0; i < 5 && cut != std::string::npos && cut > start; ++i) {
      cut = table.rfind(',', cut - 1);
    }
    out +=
        table.substr(start, (cut == std::string::npos || cut < start ? end : cut) - start) + "\r\n";
    // Skips the CR LF. For a last line without one, start passes the size and the loop ends, the
    // output having gained a line end.
    start = end + 2;
  }
  return out;
}

}  // namespace quintrel::testing
