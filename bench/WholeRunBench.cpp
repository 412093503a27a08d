// Whole runs of the tool (the real program, started as a user would, with
// "/q") on generated packages.
//
//   bench-whole-run floor  <program> <work folder> <models> <rounds>
//     The shipping build (10 ms pause after every write) against the floor
//     that the pauses alone set: extraction write calls times 10 ms; and
//     as many bare pauses of the shipping host, to tell the machine's share
//     of the excess from the tool's.
//   bench-whole-run growth <program> <work folder> <rounds> <models>...
//     A build with the pause off, for each package size: the median time
//     and the peak resident set of the run.
//   bench-whole-run check <check program> <work folder> <models> <rounds>
//     lumora-monitor-file-check on the package against `unzip -tq` over
//     the same monitor files (one call per file).
//
// Every run starts from the same store (every model installed at an older
// version) and must replace every model and exit with 0.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchPackage.h"
#include "bench/BenchSupport.h"
#include "platform/LinuxHost.h"

namespace {

namespace fs = std::filesystem;

struct Measured {
  std::vector<double> seconds;
  long peakRssKiB = 0;
  bool allGood = true;
};

// One whole run from the reset store, added to `measured`.
void MeasureOneRun(const std::string& program, const bench::BenchPackage& package, Measured& measured) {
  const std::vector<std::string> environment = {"LUMORA_PRODUCT_RECORDS=" + package.records.string()};
  bench::ResetStore(package);
  const bench::ChildRun run = bench::RunChild({program, "/q"}, package.package, environment);
  measured.seconds.push_back(run.seconds);
  measured.peakRssKiB = std::max(measured.peakRssKiB, run.peakRssKiB);
  if (run.exitStatus != 0 || !bench::AllModelsUpdated(package)) measured.allGood = false;
}

// The pauses alone, as the shipping host makes them: `count` pauses of 10 ms
// in a row with nothing else between them. On a virtual machine a sleeping
// processor can wake late by far more than the pause's own precision, so this
// shows what the machine allows before the tool does anything.
double BarePauses(std::size_t count) {
  platform::LinuxHost shipping("/nonexistent", 10);
  const double start = bench::Now();
  for (std::size_t i = 0; i < count; ++i) shipping.WritePause();
  return bench::Now() - start;
}

int Floor(const std::string& program, const fs::path& work, std::size_t models, int rounds) {
  const bench::BenchPackage package = bench::MakeBenchPackage(work, models);
  // A whole run and the bare pauses take turns, so that the machine's mood
  // falls on both alike.
  Measured measured;
  std::vector<double> bare;
  for (int round = 0; round < rounds; ++round) {
    MeasureOneRun(program, package, measured);
    bare.push_back(BarePauses(package.extractionWrites));
  }
  const double median = bench::Median(measured.seconds);
  const double bareMedian = bench::Median(bare);
  const double floor = static_cast<double>(package.extractionWrites) * 0.010;
  const double over = (median / floor - 1) * 100;
  std::printf("%zu models: %zu write calls, floor %.3f s | whole run median %.3f s (min %.3f, max %.3f) | "
              "%.1f%% over the floor (target <= 5%%: %s)%s\n",
              models, package.extractionWrites, floor, median,
              *std::min_element(measured.seconds.begin(), measured.seconds.end()),
              *std::max_element(measured.seconds.begin(), measured.seconds.end()), over,
              over <= 5.0 ? "met" : "MISSED", measured.allGood ? "" : "  (A RUN FAILED)");
  std::printf("%zu bare pauses of the shipping host, nothing else: median %.3f s (min %.3f, max %.3f), "
              "%.1f%% over the floor | the tool's own share: %.3f s, %.1f%% of the floor (target <= 3%%: %s)\n",
              package.extractionWrites, bareMedian, *std::min_element(bare.begin(), bare.end()),
              *std::max_element(bare.begin(), bare.end()), (bareMedian / floor - 1) * 100, median - bareMedian,
              (median - bareMedian) / floor * 100, (median - bareMedian) / floor <= 0.03 ? "met" : "MISSED");
  return measured.allGood ? 0 : 1;
}

// The sizes take turns within each round, so that a change in the disk's
// speed over the run (other work on the machine) falls on all sizes alike.
int Growth(const std::string& program, const fs::path& work, int rounds, const std::vector<std::size_t>& sizes) {
  std::vector<bench::BenchPackage> packages;
  for (const std::size_t models : sizes) {
    packages.push_back(bench::MakeBenchPackage(work / std::to_string(models), models));
  }
  std::vector<Measured> measured(sizes.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      MeasureOneRun(program, packages[i], measured[i]);
    }
  }
  int status = 0;
  std::vector<double> medians;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double median = bench::Median(measured[i].seconds);
    medians.push_back(median);
    const double rssMiB = static_cast<double>(measured[i].peakRssKiB) / 1024;
    std::printf("%5zu models: median %8.3f s (%.2f ms per model) | peak RSS %.1f MiB (target < 16 MiB: %s)%s\n",
                sizes[i], median, median * 1000 / static_cast<double>(sizes[i]), rssMiB,
                rssMiB < 16 ? "met" : "MISSED", measured[i].allGood ? "" : "  (A RUN FAILED)");
    if (!measured[i].allGood) status = 1;
  }
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    const double growth = medians[i] / medians[i - 1];
    const double allowed = 1.1 * static_cast<double>(sizes[i]) / static_cast<double>(sizes[i - 1]);
    std::printf("%zu models take %.2f times as long as %zu (target <= %.0f: %s)\n", sizes[i], growth,
                sizes[i - 1], allowed, growth <= allowed ? "met" : "MISSED");
  }
  return status;
}

// The check and unzip's test take turns within each round.
int Check(const std::string& program, const fs::path& work, std::size_t models, int rounds) {
  const bench::BenchPackage package = bench::MakeBenchPackage(work, models);
  bench::ResetStore(package);
  std::vector<std::string> monitorFiles;
  for (const auto& entry : fs::directory_iterator(package.package)) {
    if (entry.path().extension() == ".lmf") monitorFiles.push_back(entry.path().filename().string());
  }
  const std::vector<std::string> environment = {"LUMORA_PRODUCT_RECORDS=" + package.records.string()};
  std::vector<double> checks;
  std::vector<double> unzips;
  bool allGood = true;
  for (int round = 0; round < rounds; ++round) {
    const bench::ChildRun check = bench::RunChild({program}, package.package, environment);
    checks.push_back(check.seconds);
    if (check.exitStatus != 0) allGood = false;
    double unzip = 0;
    for (const std::string& file : monitorFiles) {
      unzip += bench::RunChild({"/usr/bin/unzip", "-tq", file}, package.package).seconds;
    }
    unzips.push_back(unzip);
  }
  const double check = bench::Median(checks);
  const double unzip = bench::Median(unzips);
  std::printf("%zu models in %zu monitor files: check median %.3f s | unzip -tq median %.3f s | %.2f times "
              "(target <= 2: %s)%s\n",
              models, monitorFiles.size(), check, unzip, check / unzip, check <= 2 * unzip ? "met" : "MISSED",
              allGood ? "" : "  (THE CHECK DID NOT FIND A GOOD RUN)");
  return allGood ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "floor") {
    return Floor(fs::absolute(args[1]), fs::absolute(args[2]), std::stoul(args[3]), std::stoi(args[4]));
  }
  if (args.size() >= 5 && args[0] == "growth") {
    std::vector<std::size_t> sizes;
    for (std::size_t i = 4; i < args.size(); ++i) sizes.push_back(std::stoul(args[i]));
    return Growth(fs::absolute(args[1]), fs::absolute(args[2]), std::stoi(args[3]), sizes);
  }
  if (args.size() == 5 && args[0] == "check") {
    return Check(fs::absolute(args[1]), fs::absolute(args[2]), std::stoul(args[3]), std::stoi(args[4]));
  }
  std::fprintf(stderr,
               "usage: %s floor <program> <work folder> <models> <rounds>\n"
               "       %s growth <program> <work folder> <rounds> <models>...\n"
               "       %s check <check program> <work folder> <models> <rounds>\n",
               argv[0], argv[0], argv[0]);
  return 2;
}
