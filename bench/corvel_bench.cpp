// corvel_bench: times whole corvel runs on generated listings beside one
// grep pass over the same file and one run of the floor program (which only
// reads the listing and writes as many bytes into as many files), and
// reports wall time, throughput, peak resident memory, the ratios to grep
// and to the floor and the cost per line read; and the portable build (no
// intrinsics, no builtins) timed beside them. Then a batch as the README
// runs many listings: N runs, each in a directory of its own, one after
// another and two at a time, beside the same batch of the floor program,
// and two at a time with the read-ahead helper against a build without it
// (what the helper costs when no processor is idle).
//   corvel_bench [--runs N] [--cache DIR] [--skip-large] [--batch N]

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double seconds;
  long peak_kib;
};

// Starts argv with stdin from `input` (or /dev/null) in `cwd`, stdout to a
// file there: GNU grep stops at its first match when stdout is /dev/null.
pid_t start(const std::vector<std::string>& argv, const std::string& input,
            const std::string& cwd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    // A decompressor's output goes where a user sends it to be timed alone.
    const bool decompressor = argv.size() > 1 && argv[1] == "-dc";
    const std::string stdout_path = decompressor ? "/dev/null" : cwd + "/stdout.txt";
    const int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for `pid` (any child when -1); ends the benchmark when it failed:
// a run that failed is no run to time. grep's status 1 (no line matched)
// is a success of grep's.
long finish(pid_t pid, const std::string& what) {
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const bool grep = what == "grep";
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !(grep && WEXITSTATUS(status) == 1))) {
    std::fprintf(stderr, "corvel_bench: %s failed (status %d)\n", what.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::exit(1);
  }
  return usage.ru_maxrss;
}

Sample run(const std::vector<std::string>& argv, const std::string& input, const std::string& cwd) {
  const auto began = std::chrono::steady_clock::now();
  const long peak = finish(start(argv, input, cwd), argv[0]);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), peak};
}

// The middle value; of an even count, the mean of the two middle ones
// (the upper one alone would lean every even-sized figure high).
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t middle = v.size() / 2;
  return v.size() % 2 == 1 ? v[middle] : (v[middle - 1] + v[middle]) / 2;
}

long count_lines(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  static char buffer[1 << 20];
  long lines = 0;
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    lines += std::count(buffer, buffer + n, '\n');
  }
  std::fclose(f);
  return lines;
}

std::string ensure_listing(const std::string& cache, long lines) {
  const std::string path = cache + "/listing-" + std::to_string(lines) + "-100bars.lis";
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && info.st_size > 0) return path;
  std::printf("generating %s ...\n", path.c_str());
  std::fflush(stdout);
  const std::string command = std::string(CORVEL_MAKE_LISTING) + " --lines " +
                              std::to_string(lines) + " --bars 100 --nodes 20 --seed 1 -o '" +
                              path + ".tmp' && mv '" + path + ".tmp' '" + path + "'";
  if (std::system(command.c_str()) != 0) std::exit(1);
  return path;
}

// The answers of a run over `listing`, in a file of the scratch directory.
// Each listing has a file of its own: two runs' answers never meet.
std::string write_answers(const std::string& listing, const std::string& scratch) {
  const std::string answers =
      scratch + "/answers-" + listing.substr(listing.rfind('/') + 1) + ".txt";
  std::FILE* a = std::fopen(answers.c_str(), "w");
  std::fprintf(a, "%s\n1\n101\n", listing.c_str());
  std::fclose(a);
  return answers;
}

// The files and bytes a run left in `dir`, but its console.
struct Output {
  long files = 0;
  long bytes = 0;
};
Output output_of(const std::string& dir) {
  Output o;
  DIR* d = ::opendir(dir.c_str());
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 4 || name.substr(name.size() - 4) != ".dat") continue;
    struct stat info {};
    ::stat((dir + "/" + name).c_str(), &info);
    ++o.files;
    o.bytes += info.st_size;
  }
  ::closedir(d);
  return o;
}

// The histories a run left in `dir`, by name and a hash of their bytes:
// the builds compared must write the same files, or their times compare
// nothing.
std::string histories_of(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const std::string suffix = "_stressTH.dat";
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      names.push_back(name);
    }
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  std::string print;
  static char buffer[1 << 16];
  for (const std::string& name : names) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
    for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
      for (std::size_t i = 0; i < n; ++i)
        hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
    }
    if (f != nullptr) std::fclose(f);
    print += name + ":" + std::to_string(hash) + "\n";
  }
  return print;
}

void expect_same_histories(const std::string& expected, const std::string& dir, const char* build) {
  if (histories_of(dir) == expected) return;
  std::fprintf(stderr, "corvel_bench: the %s build wrote other files than corvel in %s\n", build,
               dir.c_str());
  std::exit(1);
}

// The floor program for a listing and what a run of it wrote.
std::vector<std::string> floor_program(const std::string& listing, const Output& out) {
  if (out.files == 0) {
    std::fprintf(stderr, "corvel_bench: a run of %s wrote no file\n", listing.c_str());
    std::exit(1);
  }
  return {CORVEL_FLOOR, listing, std::to_string(out.files), std::to_string(out.bytes / out.files)};
}

void measure(const std::string& listing, int runs, const std::string& scratch) {
  struct stat info {};
  ::stat(listing.c_str(), &info);
  const double megabytes = static_cast<double>(info.st_size) / 1e6;
  const long lines = count_lines(listing);

  const std::string answers = write_answers(listing, scratch);

  const std::vector<std::string> corvel = {CORVEL_BINARY};
  const std::vector<std::string> portable = {CORVEL_PORTABLE_BINARY};
  const std::vector<std::string> read = {CORVEL_READ_BINARY};
  const std::vector<std::string> grep = {"grep", "-c", "-F", "TIME STEP =", listing};
  run(grep, "", scratch);  // warm the page cache
  run(corvel, answers, scratch);
  const Output out = output_of(scratch);
  const std::string histories = histories_of(scratch);
  const std::vector<std::string> floor = floor_program(listing, out);
  std::vector<double> corvel_s, portable_s, read_s, grep_s, ratio, portable_ratio, read_ratio,
      floor_ratio;
  long peak = 0, portable_peak = 0;
  // Every run writes its 100 files into an empty directory: replacing
  // existing files on ext4 adds a flush per file that is the file system's
  // cost, not the tool's (about 35 ms here; see the README).
  const std::string clear = "rm -f '" + scratch + "'/*_stressTH.dat";
  for (int i = 0; i < runs; ++i) {
    std::system(clear.c_str());
    const Sample g = run(grep, "", scratch);
    const Sample c = run(corvel, answers, scratch);
    std::system(clear.c_str());
    const Sample f = run(floor, "", scratch);
    std::system(clear.c_str());
    const Sample p = run(portable, answers, scratch);
    if (i == 0) expect_same_histories(histories, scratch, "portable");
    std::system(clear.c_str());
    const Sample r = run(read, answers, scratch);
    if (i == 0) expect_same_histories(histories, scratch, "read, not mapped,");
    read_s.push_back(r.seconds);
    read_ratio.push_back(r.seconds / c.seconds);
    floor_ratio.push_back(c.seconds / f.seconds);
    grep_s.push_back(g.seconds);
    corvel_s.push_back(c.seconds);
    portable_s.push_back(p.seconds);
    ratio.push_back(c.seconds / g.seconds);
    portable_ratio.push_back(p.seconds / c.seconds);
    peak = std::max(peak, c.peak_kib);
    portable_peak = std::max(portable_peak, p.peak_kib);
  }
  // Both passes over time read the whole file, in one shared read.
  const long lines_read = lines;
  const double wall = median(corvel_s);
  std::printf("%s\n", listing.c_str());
  std::printf("  size            %10.1f MB, %ld lines\n", megabytes, lines);
  std::printf("  corvel wall     %10.3f s (median of %d)\n", wall, runs);
  std::printf("  throughput      %10.1f MB/s of listing per whole run\n", megabytes / wall);
  std::printf("  per line read   %10.1f ns (%ld line reads of the shared read)\n",
              wall * 1e9 / static_cast<double>(lines_read), lines_read);
  std::printf("  peak RSS        %10.1f MB (target <= 16)\n", static_cast<double>(peak) / 1024.0);
  std::printf("  grep -c -F      %10.3f s (median)\n", median(grep_s));
  std::printf("  ratio to grep   %10.2f (median of per-run ratios; target <= 1.6)\n",
              median(ratio));
  std::printf("  ratio to floor  %10.2f (median of per-run ratios)\n", median(floor_ratio));
  std::printf("  portable build  %10.3f s (median), peak RSS %.1f MB\n", median(portable_s),
              static_cast<double>(portable_peak) / 1024.0);
  std::printf(
      "  portable ratio  %10.2f (to the usual build, median of per-run ratios; target <= 1.4)\n",
      median(portable_ratio));
  std::printf(
      "  read, not mapped %9.3f s (median); ratio to mapped %.2f (median of per-run ratios)\n",
      median(read_s), median(read_ratio));
  std::fflush(stdout);
}

// Runs argv once in each of `dirs`, `parallel` at a time, as xargs -P
// would; returns the wall time of the whole batch. Each directory is
// emptied first, outside the time.
double run_batch(const std::vector<std::string>& argv, const std::string& input,
                 const std::vector<std::string>& dirs, int parallel) {
  for (const std::string& dir : dirs)
    std::system(("rm -f '" + dir + "'/*.dat '" + dir + "'/stdout.txt").c_str());
  const auto began = std::chrono::steady_clock::now();
  int running = 0;
  for (const std::string& dir : dirs) {
    if (running == parallel) {
      finish(-1, argv[0]);
      --running;
    }
    start(argv, input, dir);
    ++running;
  }
  for (; running > 0; --running)
    finish(-1, argv[0]);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

constexpr int kHelperPairsPerRun = 3;

void measure_batch(const std::string& listing, int count, int runs, const std::string& scratch) {
  const std::string base = scratch + "/batch";
  std::vector<std::string> dirs;
  for (int i = 0; i < count; ++i) {
    dirs.push_back(base + "/" + std::to_string(i));
    std::system(("mkdir -p '" + dirs.back() + "'").c_str());
  }
  const std::string answers = write_answers(listing, scratch);
  const std::vector<std::string> corvel = {CORVEL_BINARY};
  const std::vector<std::string> solo = {CORVEL_SOLO_BINARY};
  const std::vector<std::string> read = {CORVEL_READ_BINARY};
  run(corvel, answers, dirs[0]);
  const Output out = output_of(dirs[0]);
  const std::string histories = histories_of(dirs[0]);
  run_batch(solo, answers, dirs, 2);
  for (const std::string& dir : dirs)
    expect_same_histories(histories, dir, "helperless");
  const std::vector<std::string> floor = floor_program(listing, out);
  std::vector<double> serial, paired, solo_paired, floor_serial, floor_paired, speedup, to_floor,
      helper_cost, read_paired, read_cost;
  // Two batches two at a time, with the helper and without, side by side,
  // each first in every other pair: the batch that follows the other one
  // finds the machine as that one left it.
  const auto helper_pair = [&] {
    const bool helper_first = helper_cost.size() % 2 == 0;
    const double first = run_batch(helper_first ? corvel : solo, answers, dirs, 2);
    const double second = run_batch(helper_first ? solo : corvel, answers, dirs, 2);
    paired.push_back(helper_first ? first : second);
    solo_paired.push_back(helper_first ? second : first);
    helper_cost.push_back(paired.back() / solo_paired.back());
  };
  for (int i = 0; i < runs; ++i) {
    serial.push_back(run_batch(corvel, answers, dirs, 1));
    helper_pair();
    read_paired.push_back(run_batch(read, answers, dirs, 2));
    read_cost.push_back(read_paired.back() / paired.back());
    floor_serial.push_back(run_batch(floor, "", dirs, 1));
    floor_paired.push_back(run_batch(floor, "", dirs, 2));
    speedup.push_back(paired.back() / serial.back());
    to_floor.push_back(paired.back() / floor_paired.back());
  }
  // One batch's ratio to the next strays far more than the helper's cost
  // (0.70 to 1.23 over thirty pairs, median 0.99): the helper's figure
  // takes three times as many pairs as the others.
  while (helper_cost.size() < static_cast<std::size_t>(kHelperPairsPerRun * runs))
    helper_pair();
  std::printf("batch of %d runs of %s, each in its own directory under %s\n", count,
              listing.c_str(), base.c_str());
  std::printf(
      "  (%ld files, %.1f MB written a run; medians of %d batches, %zu with and without "
      "the helper)\n",
      out.files, static_cast<double>(out.bytes) / 1e6, runs, helper_cost.size());
  std::printf("  corvel one after another %8.3f s\n", median(serial));
  std::printf("  corvel two at a time     %8.3f s\n", median(paired));
  std::printf("  without the helper, two at a time %8.3f s\n", median(solo_paired));
  std::printf(
      "  read, not mapped, two at a time %8.3f s; to mapped %.2f (median of per-batch "
      "ratios)\n",
      median(read_paired), median(read_cost));
  std::printf("  floor one after another  %8.3f s\n", median(floor_serial));
  std::printf("  floor two at a time      %8.3f s\n", median(floor_paired));
  std::printf("  two at a time / one after another %6.2f (median of per-batch ratios)\n",
              median(speedup));
  std::printf(
      "  two at a time / floor's           %6.2f (median of per-batch ratios; target <= 2.0)\n",
      median(to_floor));
  std::printf(
      "  with the helper / without, two at a time %6.2f (median of per-batch ratios; target <= "
      "1.03)\n",
      median(helper_cost));
  std::fflush(stdout);
  std::system(("rm -rf '" + base + "'").c_str());
}

// A compressed form of the listing, made once in the scratch folder by the
// tool at its default level.
std::string compressed(const std::string& listing, const char* tool, const char* suffix) {
  const std::string path = listing + suffix;
  const std::string command = std::string(tool) + " -c '" + listing + "' > '" + path + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "corvel_bench: %s is needed (Debian: %s)\n", tool, tool);
    std::exit(1);
  }
  return path;
}

// corvel on a compressed listing beside the decompressor alone writing to
// /dev/null (`tool -dc FILE`): a run alone, and a batch of `count` runs two
// at a time beside the same batch of the decompressor; the files must be
// the plain listing's.
void measure_compressed(const std::string& listing, const char* tool, const char* suffix, int count,
                        int runs, const std::string& scratch) {
  const std::string file = compressed(listing, tool, suffix);
  const std::string answers = write_answers(file, scratch);
  const std::vector<std::string> corvel = {CORVEL_BINARY};
  const std::vector<std::string> solo = {CORVEL_SOLO_BINARY};
  const std::vector<std::string> decompress = {tool, "-dc", file};
  const std::string clear = "rm -f '" + scratch + "'/*_stressTH.dat";
  std::system(clear.c_str());
  run(corvel, write_answers(listing, scratch), scratch);
  const std::string histories = histories_of(scratch);
  std::vector<double> corvel_s, solo_s, tool_s, ratio, helper_ratio;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    std::system(clear.c_str());
    const Sample c = run(corvel, answers, scratch);
    if (i == 0) expect_same_histories(histories, scratch, suffix);
    std::system(clear.c_str());
    const Sample h = run(solo, answers, scratch);
    if (i == 0) expect_same_histories(histories, scratch, suffix);
    const Sample t = run(decompress, "", scratch);
    corvel_s.push_back(c.seconds);
    solo_s.push_back(h.seconds);
    tool_s.push_back(t.seconds);
    ratio.push_back(c.seconds / t.seconds);
    helper_ratio.push_back(c.seconds / h.seconds);
    peak = std::max(peak, c.peak_kib);
  }
  const std::string base = scratch + "/batch-compressed";
  std::vector<std::string> dirs;
  for (int i = 0; i < count; ++i) {
    dirs.push_back(base + "/" + std::to_string(i));
    std::system(("mkdir -p '" + dirs.back() + "'").c_str());
  }
  // The batch leaves no processor idle: the helper must cost it nothing.
  std::vector<double> batch_ratio, batch_helper_ratio;
  for (int i = 0; i < runs; ++i) {
    const bool helper_first = i % 2 == 0;
    const double first = run_batch(helper_first ? corvel : solo, answers, dirs, 2);
    const double second = run_batch(helper_first ? solo : corvel, answers, dirs, 2);
    const double ours = helper_first ? first : second;
    const double theirs = run_batch(decompress, "", dirs, 2);
    batch_ratio.push_back(ours / theirs);
    batch_helper_ratio.push_back(ours / (helper_first ? second : first));
  }
  std::system(("rm -rf '" + base + "' '" + file + "'").c_str());
  std::printf("%s (%s at its default level)\n", file.c_str(), tool);
  std::printf("  corvel wall     %10.3f s (median of %d), peak RSS %.1f MB (target <= 24)\n",
              median(corvel_s), runs, static_cast<double>(peak) / 1024.0);
  std::printf("  without helper  %10.3f s (median): with / without %.2f\n", median(solo_s),
              median(helper_ratio));
  std::printf("  %s -dc        %10.3f s (median)\n", tool, median(tool_s));
  std::printf("  ratio           %10.2f (median of per-run ratios; target <= 1.15)\n",
              median(ratio));
  std::printf(
      "  batch of %d two at a time / %s's %6.2f (median of per-batch ratios; target <= "
      "1.15)\n",
      count, tool, median(batch_ratio));
  std::printf(
      "  batch with the helper / without %6.2f (median of per-batch ratios; target <= 1.03)\n",
      median(batch_helper_ratio));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // On a virtual machine of two processors one run's ratio to the run
  // beside it strays far (0.74 to 1.94 for the portable build over forty
  // pairs): a median of 7 of them lands more than 0.05 off the median of
  // all forty in 22 % of draws, a median of 11 in 14 %.
  int runs = 11;
  int batch = 8;
  bool large = true;
  const char* home = std::getenv("HOME");
  std::string cache = std::getenv("XDG_CACHE_HOME") ? std::string(std::getenv("XDG_CACHE_HOME"))
                                                    : std::string(home ? home : "/tmp") + "/.cache";
  cache += "/corvel-bench";
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (flag == "--cache" && i + 1 < argc)
      cache = argv[++i];
    else if (flag == "--skip-large")
      large = false;
    else if (flag == "--batch" && i + 1 < argc)
      batch = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr,
                   "usage: corvel_bench [--runs N] [--cache DIR] [--skip-large] [--batch N]\n");
      return 2;
    }
  }
  std::system(("mkdir -p '" + cache + "'").c_str());
  // Everything a measurement reads and writes is on tmpfs where there is
  // one: the listings are copied there, since a page cache that the system
  // reclaims from would make some runs read the disk; the runs write there,
  // as in the README's recipe on a RAM disk.
  struct stat shm {};
  const bool on_tmpfs = ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode);
  std::string scratch = on_tmpfs ? "/dev/shm/corvel-bench-XXXXXX" : "/tmp/corvel-bench-XXXXXX";
  if (::mkdtemp(scratch.data()) == nullptr) return 1;
  const auto in_scratch = [&](const std::string& path) {
    if (!on_tmpfs) return path;
    const std::string copy = scratch + path.substr(path.rfind('/'));
    if (std::system(("cp '" + path + "' '" + copy + "'").c_str()) != 0) std::exit(1);
    return copy;
  };

  const std::string listing = in_scratch(ensure_listing(cache, 1999999));
  measure(listing, runs, scratch);
  if (large) {
    const std::string five_million = in_scratch(ensure_listing(cache, 5000000));
    measure(five_million, runs, scratch);
    std::remove(five_million.c_str());
  }
  if (batch > 0) measure_batch(listing, batch, runs, scratch);
  // Compressed listings, on the 2M-line one: gzip beside pigz, zstd beside
  // zstd (where the build reads zstd).
  measure_compressed(listing, "pigz", ".gz", batch > 0 ? batch : 8, runs, scratch);
  if (CORVEL_ZSTD != 0)
    measure_compressed(listing, "zstd", ".zst", batch > 0 ? batch : 8, runs, scratch);
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}
