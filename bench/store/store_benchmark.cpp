// bench-store: the cost of NSF stores. Builds stores of 1,000 and 100,000
// documents with the mkdb library function and measures
//   - mkdb: build time and store size, and the peak memory of building
//     from a description file against the file's size;
//   - open: time and resident memory of LNDatabase::Open with the list of
//     views (neither should grow with the number of documents);
//   - read: every item of every document through the LN classes, in
//     documents per second;
//   - the refusal of a 1 GB file that is not a store.
//
//   build/bin/bench-store                       run the benchmarks
//   build/bin/bench-store --write-description=FILE [--documents=N]
//                                               write a generated description
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "bench/store/description_generator.h"
#include "ln/ln.h"
#include "ln/store_builder.h"
#include "sys/temp_folder.h"

namespace {

sys::TempFolder& Scratch() {
  static sys::TempFolder folder;
  return folder;
}

const std::string& Description(size_t documents) {
  static std::map<size_t, std::string> descriptions;
  auto it = descriptions.find(documents);
  if (it == descriptions.end())
    it = descriptions.emplace(documents, bench_store::GenerateDescription(documents)).first;
  return it->second;
}

// The store of `documents` documents, built once.
const std::string& Store(size_t documents) {
  static std::map<size_t, std::string> stores;
  auto it = stores.find(documents);
  if (it == stores.end()) {
    std::string path = Scratch().Path() + "store-" + std::to_string(documents) + ".nsf";
    ln::BuildStoreFromText(Description(documents), path);
    it = stores.emplace(documents, path).first;
  }
  return it->second;
}

// Resident memory of the process in bytes.
size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

LNNotesSession& Session() {
  static LNNotesSession session;
  session.Initialize();
  return session;
}

void BM_Mkdb(benchmark::State& state) {
  const size_t documents = static_cast<size_t>(state.range(0));
  const std::string& description = Description(documents);
  std::string path = Scratch().Path() + "mkdb-" + std::to_string(documents) + ".nsf";
  for (auto _ : state) ln::BuildStoreFromText(description, path);
  state.counters["docs_per_s"] = benchmark::Counter(
      static_cast<double>(documents * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["description_MB"] = static_cast<double>(description.size()) / 1e6;
  state.counters["store_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  std::filesystem::remove(path);
}
BENCHMARK(BM_Mkdb)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak resident memory of mkdb, in a fresh process (the program runs
// itself with --measure-mkdb=DESCRIPTION, which builds the store from that
// file as `pellitrane mkdb` does and prints the growth in bytes).
double MkdbPeakBytes(const std::string& description) {
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return -1;
  // Both paths come from this program, never from outside input.
  std::string command = "'" + self + "' '--measure-mkdb=" + description + "'";
  std::FILE* child = ::popen(command.c_str(), "r");
  if (!child) return -1;
  double grown = -1;
  if (std::fscanf(child, "%lf", &grown) != 1) grown = -1;
  ::pclose(child);
  return grown;
}

int MeasureMkdb(const std::string& description) {
  const size_t before = ResidentBytes();
  ln::BuildStore(description, description + ".nsf");
  std::filesystem::remove(description + ".nsf");
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%.0f\n",
              static_cast<double>(usage.ru_maxrss) * 1024.0 - static_cast<double>(before));
  return 0;
}

// Should stay flat as the description grows: mkdb holds one document of it
// at a time.
void BM_MkdbPeakMemory(benchmark::State& state) {
  const size_t documents = static_cast<size_t>(state.range(0));
  const std::string path = Scratch().Path() + "description-" + std::to_string(documents) + ".json";
  std::ofstream(path, std::ios::binary) << Description(documents);
  double peak = 0;
  for (auto _ : state) peak = MkdbPeakBytes(path);
  const double size = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
  if (peak <= 0) {
    state.SkipWithError("the store was not built");
    return;
  }
  state.counters["description_MB"] = size / 1e6;
  state.counters["peak_rss_MB"] = peak / 1e6;
  state.counters["peak_ratio"] = peak / size;
}
BENCHMARK(BM_MkdbPeakMemory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Resident memory that opening takes, measured in a fresh process (this
// one has freed memory that an open could reuse unseen): the program runs
// itself with --measure-open=STORE, which prints the growth in bytes.
double OpenMemoryKilobytes(const std::string& path) {
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return -1;
  // Both paths come from this program (the build folder and its own
  // temporary folder), never from outside input.
  std::string command = "'" + self + "' '--measure-open=" + path + "'";
  std::FILE* child = ::popen(command.c_str(), "r");
  if (!child) return -1;
  double grown = -1;
  if (std::fscanf(child, "%lf", &grown) != 1) grown = -1;
  ::pclose(child);
  return grown / 1024.0;
}

int MeasureOpen(const std::string& path) {
  LNNotesSession session;
  session.Initialize();
  LNDatabase db;
  session.GetDatabase(path, &db);
  size_t before = ResidentBytes();
  if (db.Open() != LNNOERROR) return 1;
  LNViewFolderArray views;
  db.GetViewFolders(&views);
  std::printf("%zu\n", ResidentBytes() - before);
  return 0;
}

void BM_Open(benchmark::State& state) {
  const std::string& path = Store(static_cast<size_t>(state.range(0)));
  LNNotesSession& session = Session();
  for (auto _ : state) {
    LNDatabase db;
    session.GetDatabase(path, &db);
    if (db.Open() != LNNOERROR) state.SkipWithError("cannot open the store");
    benchmark::DoNotOptimize(db.GetTitle());
    db.Close();
  }
  state.counters["open_rss_kB"] = OpenMemoryKilobytes(path);
  state.counters["store_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_Open)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Reads every item's raw value and every attachment list of every document
// of ($All), decoding texts and rich text as the readers do.
void BM_ReadEveryItem(benchmark::State& state) {
  const size_t documents = static_cast<size_t>(state.range(0));
  const std::string& path = Store(documents);
  LNNotesSession& session = Session();
  size_t items_read = 0, bytes_read = 0;
  std::string buffer;
  for (auto _ : state) {
    LNDatabase db;
    session.GetDatabase(path, &db);
    db.Open();
    LNViewFolder all;
    db.GetViewFolder("($All)", &all);
    all.Open();
    const LNINT count = all.GetEntryCount();
    for (LNINT i = 0; i < count; ++i) {
      LNDocument doc;
      if (all[i].GetDocument(&doc) != LNNOERROR || doc.Open() != LNNOERROR) continue;
      LNItemArray items;
      doc.GetItems(&items);
      for (LNINT k = 0; k < items.GetCount(); ++k) {
        LNItem item = items[k];
        buffer.resize(item.GetValueSize());
        bytes_read += item.Read(buffer.data(), buffer.size());
        if (item.GetType() == LNITEMTYPE_TEXT) benchmark::DoNotOptimize(LNText(item).GetText(";"));
        if (item.GetType() == LNITEMTYPE_RICHTEXT)
          benchmark::DoNotOptimize(LNRichText(item).GetText());
        ++items_read;
      }
      if (doc.HasAttachments()) {
        LNAttachmentArray attachments;
        doc.GetAttachments(&attachments);
        benchmark::DoNotOptimize(attachments.GetCount());
      }
    }
  }
  state.counters["docs_per_s"] = benchmark::Counter(
      static_cast<double>(documents * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["items_per_doc"] =
      static_cast<double>(items_read) / static_cast<double>(documents * state.iterations());
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(bytes_read) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadEveryItem)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A 1 GB file whose bytes are random where they are read: only the header
// is ever looked at, so the rest is left as a hole on disk.
void BM_RefuseLargeRandomFile(benchmark::State& state) {
  std::string path = Scratch().Path() + "random.nsf";
  {
    std::mt19937 random(1);
    std::string head(1 << 16, '\0');
    for (char& c : head) c = static_cast<char>(random());
    head[0] = 'R';
    std::ofstream(path, std::ios::binary) << head;
    std::filesystem::resize_file(path, 1ULL << 30);
  }
  LNNotesSession& session = Session();
  for (auto _ : state) {
    LNDatabase db;
    session.GetDatabase(path, &db);
    if (db.Open() != LNERR_NOT_A_DATABASE) state.SkipWithError("the random file was not refused");
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_RefuseLargeRandomFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string write_to;
  size_t documents = 100000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-description=", 20) == 0) {
      write_to = argv[i] + 20;
    } else if (std::strncmp(argv[i], "--measure-open=", 15) == 0) {
      return MeasureOpen(argv[i] + 15);
    } else if (std::strncmp(argv[i], "--measure-mkdb=", 15) == 0) {
      return MeasureMkdb(argv[i] + 15);
    } else if (std::strncmp(argv[i], "--documents=", 12) == 0) {
      documents = std::strtoul(argv[i] + 12, nullptr, 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  if (!write_to.empty()) {
    std::ofstream out(write_to, std::ios::binary);
    out << bench_store::GenerateDescription(documents);
    if (!out) {
      std::fprintf(stderr, "bench-store: cannot write %s\n", write_to.c_str());
      return 1;
    }
    return 0;
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
