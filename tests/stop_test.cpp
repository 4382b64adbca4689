// A run stopped from outside, and a folder that cannot take the histories:
// whole runs in a child process, stopped by each signal at every step of
// its files (between two files and inside one), or writing onto a small
// file system that fills, or a read-only one. Every history under its name
// is whole, the one before or the new one; no temporary file stays; the
// console says what happened as its last line.

#include <gtest/gtest.h>

#include "platform/stops.hpp"

namespace corvel::test {
namespace {

// Runs in one process may write at once: each defers the stops while it
// writes, and neither waits for the other.
TEST(StoppedRuns, RunsThatWriteAtOnceDeferTheStopsTogether) {
  platform::defer_stops();
  platform::defer_stops();
  EXPECT_FALSE(platform::stop_requested());
  EXPECT_TRUE(platform::end_deferred_stops());
  platform::defer_stops();
  EXPECT_TRUE(platform::end_deferred_stops());
  EXPECT_TRUE(platform::end_deferred_stops());
}

}  // namespace
}  // namespace corvel::test

#if !defined(_WIN32)

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "harness.hpp"
#include "listing_builder.hpp"
#include "platform/stops.hpp"
#include "run/run_notes.hpp"
#include "run/run_sequence.hpp"

namespace corvel::test {
namespace {

namespace fs = std::filesystem;

// Under an emulator (qemu-user) the signals and the child processes are
// the emulator's (a child that mounts file systems hangs there, and the
// waits for one cannot be bounded under load): these tests run on the
// build's own system.
#if defined(CORVEL_TESTS_EMULATED)
#define SKIP_UNDER_EMULATOR() GTEST_SKIP() << "signals and children are the emulator's here"
#else
#define SKIP_UNDER_EMULATOR() static_cast<void>(0)
#endif

const std::string kOld = "  an earlier run's history \r\n";

// Elements `ids` over `steps` steps, each file `steps` rows of 29 bytes.
std::string listing_of(const std::vector<std::string>& ids, int steps) {
  Rows rows;
  for (const std::string& id : ids)
    rows.emplace_back(id, "1.0E+00");
  std::string listing = acceleration_table({1}) + bar_stress_table(rows);
  for (int step = 1; step <= steps; ++step) {
    for (auto& row : rows)
      row.second = std::to_string(step) + ".5E+00";
    listing += time_step_line(std::to_string(step) + ".0E-03") + bar_stress_table(rows);
  }
  return listing;
}

// The child's run: the program as main wires it, with standard output
// going to `console` and the answers read from `answers`.
[[noreturn]] void run_as_the_program(const fs::path& dir, const fs::path& answers,
                                     const fs::path& console) {
  if (::chdir(dir.c_str()) != 0) ::_exit(90);
  std::FILE* in = std::fopen(answers.c_str(), "rb");
  if (in == nullptr || std::freopen(console.c_str(), "wb", stdout) == nullptr) ::_exit(91);
  platform::catch_stops(kStoppedNote);
  const StateHandle state = make_extraction_state();
  const int status = run_extraction(*state, RunIo{in, stdout, platform::current_directory()});
  std::fflush(stdout);
  ::_exit(status);
}

struct ChildEnd {
  bool signalled = false;
  int code = 0;  // the signal, or the exit status
};

ChildEnd wait_for(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The step of the files at which the child stops itself, and the signal.
// Both are set before the run starts its writers; the count is taken by
// the writers' threads as well as the run's.
int stop_at_step = 0;
int stop_signal = 0;
std::atomic<int> steps_seen{0};

void count_step(platform::OutputStep) {
  if (++steps_seen == stop_at_step) ::kill(::getpid(), stop_signal);
}

struct Folder {
  ScratchDir dir;
  fs::path answers = dir.path() / "answers.txt";
  fs::path console = dir.path() / "console.txt";
  fs::path run = dir.path() / "run";

  explicit Folder(const std::string& listing) {
    dir.write_file("listing.lis", listing);
    dir.write_file("answers.txt", (dir.path() / "listing.lis").string() + " 1 0\n");
    fs::create_directory(run);
  }
  std::string console_text() const { return read_file(console); }
};

std::string signal_name(int signal) {
  return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
}

// What each history holds after a stopped run: the one before or the new
// one, whole, and nothing else in the folder.
void expect_whole_or_before(const Folder& f, const std::map<std::string, std::string>& whole,
                            const std::string& what) {
  for (const auto& entry : fs::directory_iterator(f.run)) {
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(whole.count(name) == 1) << what << ": " << name << " is left in the folder";
    const std::string bytes = read_file(entry.path());
    EXPECT_TRUE(bytes == kOld || bytes == whole.at(name)) << what << ": " << name << " is half";
  }
}

// The ids listed twice keep to one writer, whose steps come in one order;
// distinct ids take the helper writer too.
TEST(StoppedRuns, EverySignalAtEveryStepOfTheFilesLeavesNothingHalf) {
  SKIP_UNDER_EMULATOR();
  for (const bool one_writer : {true, false}) {
    const std::vector<std::string> ids = one_writer
                                             ? std::vector<std::string>{"11", "12", "11"}
                                             : std::vector<std::string>{"11", "12", "13", "14"};
    const std::string listing = listing_of(ids, 5000);  // three writes a file
    const RunResult whole_run = run_listing(listing);
    ASSERT_EQ(whole_run.status, 0);
    const int steps = one_writer ? 3 * 5 : 4 * 5;  // begun, three writes, named
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      for (int at = 1; at <= steps; ++at) {
        const std::string what = signal_name(signal) + " at step " + std::to_string(at) +
                                 (one_writer ? ", one writer" : ", two writers");
        Folder f(listing);
        for (const auto& [name, bytes] : whole_run.files)
          std::ofstream(f.run / name, std::ios::binary) << kOld;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          stop_at_step = at;
          stop_signal = signal;
          platform::set_output_step_hook(count_step);
          run_as_the_program(f.run, f.answers, f.console);
        }
        const ChildEnd end = wait_for(child);
        EXPECT_TRUE(end.signalled && end.code == signal) << what;
        const std::string console = f.console_text();
        ASSERT_TRUE(console.ends_with(kStoppedNote)) << what << ":\n" << console;
        expect_whole_or_before(f, whole_run.files, what);
        // A file the console names as opened is the new one.
        for (const auto& [name, bytes] : whole_run.files) {
          if (console.find(" File: " + name + " opened.") == std::string::npos) continue;
          EXPECT_EQ(read_file(f.run / name), bytes) << what << ": " << name;
        }
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// Stopped while it waits for an answer, before any file: the note, and the
// process ends by the signal at once.
TEST(StoppedRuns, BeforeAnyFileTheRunEndsAtOnce) {
  SKIP_UNDER_EMULATOR();
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds a signal back until the thread makes a call it
  // watches, which a run waiting in stdio's read of an answer never does.
  GTEST_SKIP() << "ThreadSanitizer delays signals to a thread blocked in a read";
#endif
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    Folder f(listing_of({"11"}, 3));
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(answers[1]);
      ::dup2(answers[0], STDIN_FILENO);
      run_as_the_program(f.run, "/dev/stdin", f.console);
    }
    ::close(answers[0]);
    const std::string name = (f.dir.path() / "listing.lis").string() + "\n";
    ASSERT_EQ(::write(answers[1], name.data(), name.size()), static_cast<ssize_t>(name.size()));
    // The axis question is said before the answer is read.
    for (int wait = 0; wait < 2000 && f.console_text().find("3=Z") == std::string::npos; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, signal);
    const ChildEnd end = wait_for(child);
    ::close(answers[1]);
    EXPECT_TRUE(end.signalled && end.code == signal) << signal_name(signal);
    EXPECT_EQ(f.console_text(), expected_opening((f.dir.path() / "listing.lis").string()) +
                                    std::string(kAxisQuestion) + std::string(kStoppedNote))
        << signal_name(signal);
    EXPECT_TRUE(fs::is_empty(f.run));
  }
}

// A file system of its own for the child, in a mount namespace: as root,
// or as a user with a user namespace. False where the system allows neither.
bool mount_in_child(const fs::path& at, const std::string& options) {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

constexpr int kNoMount = 77;

struct FolderRun {
  ChildEnd end;
  std::string console;
};

// Runs the program in f.run, made a tmpfs of `options` first; the files
// `before` are put there before the run.
FolderRun run_on_own_file_system(const Folder& f, const std::string& options,
                                 const std::map<std::string, std::string>& before) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!mount_in_child(f.run, "size=64k")) ::_exit(kNoMount);
    for (const auto& [name, bytes] : before)
      std::ofstream(f.run / name, std::ios::binary) << bytes;
    if (options != "size=64k" &&
        ::mount("tmpfs", f.run.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      ::_exit(kNoMount);
    }
    // The files the run left, copied out of the namespace's file system.
    const pid_t run = ::fork();
    if (run == 0) run_as_the_program(f.run, f.answers, f.console);
    const ChildEnd end = wait_for(run);
    fs::create_directory(f.dir.path() / "left");
    for (const auto& entry : fs::directory_iterator(f.run))
      fs::copy(entry.path(), f.dir.path() / "left" / entry.path().filename());
    ::_exit(end.signalled ? 100 : end.code);
  }
  FolderRun r{wait_for(child), f.console_text()};
  return r;
}

std::map<std::string, std::string> left_files(const Folder& f) {
  std::map<std::string, std::string> files;
  if (!fs::exists(f.dir.path() / "left")) return files;
  for (const auto& entry : fs::directory_iterator(f.dir.path() / "left"))
    files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

// A re-run on a file system that fills: each history is the one before or
// the new one, whole; the ones that could not be written are named, and
// why.
TEST(FullFolders, AReRunOnAFileSystemThatFillsKeepsTheHistoriesBefore) {
  SKIP_UNDER_EMULATOR();
  const std::vector<std::string> ids = {"11", "12", "13", "14"};
  const RunResult small = run_listing(listing_of(ids, 100));   // 2.9 KB a file
  const RunResult large = run_listing(listing_of(ids, 1000));  // 29 KB a file
  Folder f(listing_of(ids, 1000));
  const FolderRun r = run_on_own_file_system(f, "size=64k", small.files);
  if (r.end.code == kNoMount) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(r.end.code, 1);
  const std::map<std::string, std::string> left = left_files(f);
  ASSERT_EQ(left.size(), 4U);
  int replaced = 0;
  for (const auto& [name, bytes] : left) {
    EXPECT_TRUE(bytes == small.files.at(name) || bytes == large.files.at(name)) << name;
    replaced += bytes == large.files.at(name) ? 1 : 0;
  }
  EXPECT_GT(replaced, 0);
  EXPECT_LT(replaced, 4);
  EXPECT_NE(r.console.find(" history file"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("(no space is left on the device). \n"), std::string::npos) << r.console;
}

TEST(FullFolders, AReadOnlyFolder) {
  SKIP_UNDER_EMULATOR();
  const std::vector<std::string> ids = {"11", "12"};
  const RunResult before = run_listing(listing_of(ids, 10));
  Folder f(listing_of(ids, 20));
  const FolderRun r = run_on_own_file_system(f, "ro", before.files);
  if (r.end.code == kNoMount) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(r.end.code, 1);
  EXPECT_EQ(left_files(f), before.files);
  EXPECT_TRUE(r.console.ends_with(
      " Failed to open file: 11_stressTH.dat \n Failed to open file: 12_stressTH.dat \n"
      " Note: 2 history files could not be written; the first: 11_stressTH.dat (the file "
      "system is read-only). \n"))
      << r.console;
}

// Two files of one inode number on two file systems are two files: a
// history named like a file of the other file system is written, not taken
// for the listing.
TEST(FullFolders, OneInodeNumberOnTwoFileSystems) {
  SKIP_UNDER_EMULATOR();
  const std::string listing = listing_of({"11"}, 3);
  const RunResult by_hand = run_listing(listing);
  ScratchDir dir;
  const fs::path listing_fs = dir.path() / "listings";
  const fs::path run_fs = dir.path() / "run";
  fs::create_directories(listing_fs);
  fs::create_directories(run_fs);
  const pid_t child = ::fork();
  if (child == 0) {
    // inode64: each file system numbers its own inodes from the same start.
    if (!mount_in_child(listing_fs, "size=1m,inode64") ||
        ::mount("tmpfs", run_fs.c_str(), "tmpfs", 0, "size=1m,inode64") != 0) {
      ::_exit(kNoMount);
    }
    std::ofstream(listing_fs / "listing.lis", std::ios::binary) << listing;
    std::ofstream(run_fs / "11_stressTH.dat", std::ios::binary) << kOld;
    struct stat a {
    }, b{};
    if (::stat((listing_fs / "listing.lis").c_str(), &a) != 0 ||
        ::stat((run_fs / "11_stressTH.dat").c_str(), &b) != 0 || a.st_ino != b.st_ino) {
      ::_exit(kNoMount);
    }
    std::ofstream(dir.path() / "answers.txt") << (listing_fs / "listing.lis").string() << " 1 0\n";
    const pid_t run = ::fork();
    if (run == 0)
      run_as_the_program(run_fs, dir.path() / "answers.txt", dir.path() / "console.txt");
    const ChildEnd end = wait_for(run);
    std::ofstream(dir.path() / "history.dat", std::ios::binary)
        << read_file(run_fs / "11_stressTH.dat");
    ::_exit(end.signalled ? 100 : end.code);
  }
  const ChildEnd end = wait_for(child);
  if (!end.signalled && end.code == kNoMount) {
    GTEST_SKIP() << "no two tmpfs with their own inode numbers can be mounted here";
  }
  EXPECT_EQ(end.code, 0) << read_file(dir.path() / "console.txt");
  EXPECT_EQ(read_file(dir.path() / "history.dat"), by_hand.files.at("11_stressTH.dat"));
}

}  // namespace
}  // namespace corvel::test

#endif
