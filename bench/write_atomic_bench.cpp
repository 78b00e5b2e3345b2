// util::write_atomic where the image cache's first fill puts it: N new files
// written from 8 threads into one folder. The reference is the bare sequence a
// whole-file writer cannot do without (a temporary name of the call's own,
// write, file sync, rename, folder sync) with nothing shared between calls, so
// `ratio` is what write_atomic costs over the least it could: the goal is at
// most 1.2. Both run in every iteration, in turns, into fresh folders beside
// each other on the same file system, so a loaded machine weighs on both alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_app.h"
#include "util/fd.h"
#include "util/write_atomic.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kThreads = 8;
constexpr std::size_t kFileBytes = 16 * 1024;  // a champion square is 10-40 KiB

// The reference writer: every step write_atomic takes to replace a file whole
// and have it survive a crash, and nothing else.
bool reference_write(const fs::path& target, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const util::Fd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto name = target.filename().string();
  const auto temp = "." + name + "." + std::to_string(counter++) + ".tmp";
  util::Fd fd(::openat(folder.get(), temp.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.get() < 0) return false;
  if (::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    return false;
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) return false;
  if (::renameat(folder.get(), temp.c_str(), folder.get(), name.c_str()) != 0) return false;
  return ::fsync(folder.get()) == 0;
}

using Writer = std::function<bool(const fs::path&, const std::string&)>;

// Writes `files` new files into `folder` from kThreads threads; the wall time taken.
double fill(const fs::path& folder, int files, const Writer& write) {
  fs::create_directories(folder);
  const std::string bytes(kFileBytes, 'x');
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  const auto start = Clock::now();
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        for (int i; (i = next++) < files;)
          if (!write(folder / (std::to_string(i) + ".png"), bytes)) failed = true;
      });
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed) std::abort();
  return seconds;
}

void BM_WriteAtomicFilesFromEightThreadsIntoOneFolder(benchmark::State& s) {
  const int files = static_cast<int>(s.range(0));
  testing::TempDir dir;
  double ours = 0, reference = 0;
  int round = 0;
  for (auto _ : s) {
    const auto folder = [&](const char* who) { return dir.path() / (who + std::to_string(round)); };
    const Writer atomic = [](const fs::path& p, const std::string& b) {
      return util::write_atomic(p, b).has_value();
    };
    // The order alternates, so neither side always runs on a journal the other left busy.
    double mine = 0;
    if (round % 2 == 0) {
      mine = fill(folder("ours"), files, atomic);
      reference += fill(folder("reference"), files, reference_write);
    } else {
      reference += fill(folder("reference"), files, reference_write);
      mine = fill(folder("ours"), files, atomic);
    }
    ours += mine;
    s.SetIterationTime(mine);
    s.PauseTiming();
    fs::remove_all(folder("ours"));
    fs::remove_all(folder("reference"));
    ++round;
    s.ResumeTiming();
  }
  s.counters["reference_ms"] = reference * 1000 / round;
  s.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_WriteAtomicFilesFromEightThreadsIntoOneFolder)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace
}  // namespace vorn
