// Benchmarks of the MIME library: base64 with line breaks and
// quoted-printable over 30 MB, encoded words and header fields, and Store of a
// message with a 30 MB attachment. Every benchmark reports MB/s (decimal, of
// input for the coders, of output for Store) and x_memcpy: its time divided
// by the time of a memcpy of the same output size, measured in the same run.
// Both times are the fastest iteration in CPU time of the running thread
// (kernel time for page faults included), which holds up on a busy machine
// where wall-clock time also counts the waits for a processor. The peak-memory benchmark serialises
// the message in a child process and reports its heap and resident peaks against the serialised
// size.
#include <benchmark/benchmark.h>

#include "bench/support/heap_counter.h"
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "mime/mime.h"

// ---- Heap accounting: live and peak bytes of every operator new ----

namespace {

constexpr std::size_t kBig = 30u * 1000 * 1000;    // 30 MB of coder input
constexpr std::size_t kAttachment = 31457280 - 1;  // the largest attachment a part takes

// The running thread's CPU time, as a clock.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(duration(std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec));
  }
};

std::string RandomBytes(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::mt19937_64 rng(seed);
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

// Mail-like text: words, punctuation, some accented (UTF-8) words, CRLF
// lines of 40 to 120 characters, now and then a blank before the line end.
std::string MailText(std::size_t n) {
  static const char* const kWords[] = {"the",
                                       "meeting",
                                       "on",
                                       "Monday",
                                       "was",
                                       "moved",
                                       "to",
                                       "Tuesday",
                                       "please",
                                       "find",
                                       "attached",
                                       "report",
                                       "for",
                                       "review,",
                                       "thanks.",
                                       "Gr\xc3\xbc\xc3\x9f"
                                       "e",
                                       "K\xc3\xb6ln",
                                       "caf\xc3\xa9",
                                       "r\xc3\xa9sum\xc3\xa9",
                                       "budget",
                                       "=",
                                       "total:",
                                       "(draft)",
                                       "100%",
                                       "see",
                                       "below"};
  std::mt19937 rng(1);
  std::string s;
  s.reserve(n + 200);
  std::size_t line = 0;
  std::size_t target = 40 + rng() % 80;
  while (s.size() < n) {
    const char* w = kWords[rng() % std::size(kWords)];
    s += w;
    line += std::strlen(w);
    if (line >= target) {
      if (rng() % 16 == 0) s += ' ';
      s += "\r\n";
      line = 0;
      target = 40 + rng() % 80;
    } else {
      s += ' ';
      ++line;
    }
  }
  s.resize(n);
  return s;
}

// Operations on short inputs are timed in batches: reading the thread's CPU
// clock costs more than one of them.
std::size_t BatchFor(std::size_t bytes) { return bytes < 100000 ? 1000 : 1; }

// Seconds of one memcpy of `n` bytes, from the fastest of several samples;
// with `fresh`, each into a newly allocated buffer (allocation and release
// included).
double MemcpySeconds(std::size_t n, bool fresh = false) {
  std::unique_ptr<char[]> a(new char[n]);
  std::unique_ptr<char[]> b(new char[n]);
  std::memset(a.get(), 'x', n);
  std::memset(b.get(), 'y', n);
  const std::size_t batch = BatchFor(n);
  const int samples = n > 1000000 ? 7 : 50;
  double best = 1e30;
  for (int r = 0; r < samples; ++r) {
    const auto t0 = Clock::now();
    for (std::size_t k = 0; k < batch; ++k) {
      if (fresh) {
        std::unique_ptr<char[]> c(new char[n]);
        std::memcpy(c.get(), a.get(), n);
        benchmark::DoNotOptimize(c.get());
        benchmark::ClobberMemory();
      } else {
        std::memcpy(b.get(), a.get(), n);
        benchmark::DoNotOptimize(b.get());
        benchmark::ClobberMemory();
      }
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() /
                              static_cast<double>(batch));
  }
  return best;
}

// Fastest iteration of a benchmark loop, per operation when an iteration
// runs a batch of them.
class BestTime {
 public:
  explicit BestTime(std::size_t batch = 1) : batch_(batch) {}
  void Start() { start_ = Clock::now(); }
  void Stop() {
    const double t =
        std::chrono::duration<double>(Clock::now() - start_).count() / static_cast<double>(batch_);
    best_ = std::min(best_, t);
  }
  double Seconds() const { return best_; }
  std::size_t Batch() const { return batch_; }

 private:
  std::size_t batch_;
  Clock::time_point start_;
  double best_ = 1e30;
};

// The common counters: MB/s of `bytes` in the fastest iteration, the output
// size, and the ratio of that time to a memcpy of the output size.
void Report(benchmark::State& state, const BestTime& time, std::size_t bytes, std::size_t output,
            bool fresh_memcpy = false) {
  state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 / time.Seconds();
  state.counters["out_MB"] = static_cast<double>(output) / 1e6;
  const double copy = MemcpySeconds(output, fresh_memcpy);
  state.counters["memcpy_MB/s"] = static_cast<double>(output) / 1e6 / copy;
  state.counters["x_memcpy"] = time.Seconds() / copy;
}

template <typename Coder>
void RunCoder(benchmark::State& state, Coder& coder, const std::string& input) {
  coder.SetInput(input, true);
  const std::size_t capacity = coder.GetEncodeLength();
  std::unique_ptr<unsigned char[]> out(new unsigned char[capacity]);
  std::memset(out.get(), 0, capacity);
  std::size_t n = 0;
  BestTime time(BatchFor(input.size()));
  for (auto _ : state) {
    time.Start();
    for (std::size_t k = 0; k < time.Batch(); ++k) {
      n = coder.Encode(out.get(), capacity);
      benchmark::DoNotOptimize(out.get());
      benchmark::ClobberMemory();
    }
    time.Stop();
  }
  Report(state, time, input.size(), n);
}

void BM_Base64Encode30MB(benchmark::State& state) {
  const std::string input = RandomBytes(kBig, 64);
  mime::CMimeCodeBase64 coder;
  coder.SetLineBreaks(true);
  RunCoder(state, coder, input);
}
BENCHMARK(BM_Base64Encode30MB)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Base64Decode30MB(benchmark::State& state) {
  const std::string raw = RandomBytes(kBig, 65);
  mime::CMimeCodeBase64 encoder;
  encoder.SetInput(raw, true);
  std::string encoded(encoder.GetEncodeLength(), '\0');
  encoded.resize(encoder.Encode(reinterpret_cast<unsigned char*>(encoded.data()), encoded.size()));
  mime::CMimeCodeBase64 decoder;
  decoder.SetInput(encoded, false);
  std::unique_ptr<unsigned char[]> out(new unsigned char[decoder.GetDecodeLength()]);
  std::size_t n = 0;
  BestTime time;
  for (auto _ : state) {
    time.Start();
    n = decoder.Decode(out.get(), decoder.GetDecodeLength());
    benchmark::DoNotOptimize(out.get());
    time.Stop();
  }
  Report(state, time, encoded.size(), n);
}
BENCHMARK(BM_Base64Decode30MB)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_QuotedPrintableEncode30MB_Text(benchmark::State& state) {
  const std::string input = MailText(kBig);
  mime::CMimeCodeQP coder;
  RunCoder(state, coder, input);
}
BENCHMARK(BM_QuotedPrintableEncode30MB_Text)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_QuotedPrintableEncode30MB_Binary(benchmark::State& state) {
  const std::string input = RandomBytes(kBig, 66);
  mime::CMimeCodeQP coder;
  RunCoder(state, coder, input);
}
BENCHMARK(BM_QuotedPrintableEncode30MB_Binary)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_QuotedPrintableEstimate30MB_Text(benchmark::State& state) {
  const std::string input = MailText(kBig);
  mime::CMimeCodeQP coder;
  coder.SetInput(input, true);
  std::size_t e = 0;
  BestTime time;
  for (auto _ : state) {
    time.Start();
    e = coder.GetEncodeLength();
    benchmark::DoNotOptimize(e);
    time.Stop();
  }
  Report(state, time, input.size(), input.size());
}
BENCHMARK(BM_QuotedPrintableEstimate30MB_Text)->Unit(benchmark::kMillisecond)->MinTime(1);

// A subject line of 62 UTF-8 bytes as one encoded word (several words of
// 45 input bytes for 'B').
const std::string kSubject =
    "Gr\xc3\xbc\xc3\x9f"
    "e aus K\xc3\xb6ln \xe2\x80\x93 Besprechung am Montag \xe2\x86\x92 Dienstag";

void BM_EncodedWordB(benchmark::State& state) {
  mime::CMimeEncodedWord coder;
  coder.SetEncoding('B', "utf-8");
  RunCoder(state, coder, kSubject);
}
BENCHMARK(BM_EncodedWordB);

void BM_EncodedWordQ(benchmark::State& state) {
  mime::CMimeEncodedWord coder;
  coder.SetEncoding('Q', "utf-8");
  RunCoder(state, coder, kSubject);
}
BENCHMARK(BM_EncodedWordQ);

void BM_EncodedWordB_30MB(benchmark::State& state) {
  const std::string input = MailText(kBig);
  mime::CMimeEncodedWord coder;
  coder.SetEncoding('B', "utf-8");
  RunCoder(state, coder, input);
}
BENCHMARK(BM_EncodedWordB_30MB)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_EncodedWordQ_30MB(benchmark::State& state) {
  const std::string input = MailText(kBig);
  mime::CMimeEncodedWord coder;
  coder.SetEncoding('Q', "utf-8");
  RunCoder(state, coder, input);
}
BENCHMARK(BM_EncodedWordQ_30MB)->Unit(benchmark::kMillisecond)->MinTime(1);

// An address list through the address coder with a charset: words, encoded
// words and separator line breaks.
void BM_AddressFieldWithCharset(benchmark::State& state) {
  const std::string value =
      "J\xc3\xbcrgen M\xc3\xbcller <juergen.mueller@example.com>, \"Anna Schmidt\" "
      "<anna@example.org>, "
      "Fran\xc3\xa7ois <francois@example.fr>";
  mime::CFieldCodeAddress coder;
  coder.SetCharset("utf-8");
  RunCoder(state, coder, value);
}
BENCHMARK(BM_AddressFieldWithCharset);

// The message of one mail with a 30 MB attachment, as the mail writer builds
// it (encoded-word header fields, a UTF-8 text part, a base64 part).
std::unique_ptr<mime::CMimeMessage> MailWithAttachment(const std::string& attachment) {
  auto message = std::make_unique<mime::CMimeMessage>();
  message->SetDate(2009, 3, 5, 14, 7, 9);
  message->SetFieldValue("From", "=?utf-8?B?QWxpY2UgPGFsaWNlQGV4YW1wbGUuY29tPg==?=");
  message->SetFieldValue("To", "=?utf-8?B?Qm9iIDxib2JAZXhhbXBsZS5jb20+?=");
  message->SetFieldValue("Subject", "=?utf-8?B?R3LDvMOfZQ==?=");
  message->SetFieldValue("Content-Type", "multipart/mixed");
  message->SetBoundary();
  mime::CMimeBody* text = message->CreatePart();
  text->SetFieldValue("Content-Type", "text/plain");
  text->SetCharset();
  text->SetFieldValue("Content-Transfer-Encoding", "8bit");
  text->SetText(MailText(4000));
  mime::CMimeBody* file = message->CreatePart();
  file->SetFieldValue("Content-Transfer-Encoding", "base64");
  file->SetFieldValue("Content-Type", "application/octet-stream");
  file->SetContentFromBytes("=?utf-8?B?YmlnLmJpbg==?=", attachment.data(), attachment.size());
  return message;
}

// Store into a buffer of GetLength bytes that is reused from one iteration
// to the next, like the memcpy it is compared with.
void BM_StoreMessageWith30MBAttachment(benchmark::State& state) {
  const std::string attachment = RandomBytes(kAttachment, 30);
  const auto message = MailWithAttachment(attachment);
  const std::uint64_t length = message->GetLength();
  std::unique_ptr<char[]> out(new char[length]);
  std::memset(out.get(), 0, length);
  std::int64_t n = 0;
  BestTime time;
  for (auto _ : state) {
    time.Start();
    n = message->Store(out.get(), length);
    benchmark::DoNotOptimize(out.get());
    time.Stop();
  }
  Report(state, time, static_cast<std::size_t>(n), static_cast<std::size_t>(n));
}
BENCHMARK(BM_StoreMessageWith30MBAttachment)->Unit(benchmark::kMillisecond)->MinTime(2);

// What a writer does per message: GetLength, allocate that many bytes,
// Store, release; compared with a memcpy into a newly allocated buffer of the
// same size (the fresh pages cost the same page faults in both).
void BM_GetLengthAllocateStore30MBMessage(benchmark::State& state) {
  const std::string attachment = RandomBytes(kAttachment, 30);
  const auto message = MailWithAttachment(attachment);
  std::int64_t n = 0;
  BestTime time;
  for (auto _ : state) {
    time.Start();
    const std::uint64_t length = message->GetLength();
    std::unique_ptr<char[]> out(new char[length]);
    n = message->Store(out.get(), length);
    benchmark::DoNotOptimize(out.get());
    out.reset();
    time.Stop();
  }
  Report(state, time, static_cast<std::size_t>(n), static_cast<std::size_t>(n), true);
}
BENCHMARK(BM_GetLengthAllocateStore30MBMessage)->Unit(benchmark::kMillisecond)->MinTime(2);

long ReadStatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  }
  return -1;
}

// In a child process (so the figures belong to this task alone): read the
// attachment into memory, build the message, allocate GetLength bytes, Store,
// free. Heap peak counts every live allocation from the start of that task,
// the attachment's own buffer included; the resident peak is the growth of
// VmHWM over the child's starting size.
struct PeakFigures {
  double serialised, heap_peak, rss_peak;
};

PeakFigures MeasurePeakInChild() {
  int fds[2];
  if (pipe(fds) != 0) return {0, 0, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5";  // resets VmHWM to the current size
    }
    const long rss_start = ReadStatusKb("VmRSS:");
    const std::size_t heap_start = bench_support::HeapLiveBytes();
    bench_support::ResetHeapPeak();
    PeakFigures f{};
    {
      const std::string attachment = RandomBytes(kAttachment, 31);
      const auto message = MailWithAttachment(attachment);
      const std::uint64_t length = message->GetLength();
      std::unique_ptr<char[]> out(new char[length]);
      const std::int64_t n = message->Store(out.get(), length);
      benchmark::DoNotOptimize(out.get());
      f.serialised = static_cast<double>(n);
    }
    f.heap_peak = static_cast<double>(bench_support::HeapPeakBytes() - heap_start);
    f.rss_peak = static_cast<double>(ReadStatusKb("VmHWM:") - rss_start) * 1024.0;
    if (write(fds[1], &f, sizeof f) != sizeof f) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  PeakFigures f{0, 0, 0};
  if (read(fds[0], &f, sizeof f) != sizeof f) f = {0, 0, 0};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return f;
}

void BM_PeakMemoryOfSerialising30MBMessage(benchmark::State& state) {
  PeakFigures f{};
  for (auto _ : state) f = MeasurePeakInChild();
  state.counters["serialised_MB"] = f.serialised / 1e6;
  state.counters["heap_peak_MB"] = f.heap_peak / 1e6;
  state.counters["rss_peak_MB"] = f.rss_peak / 1e6;
  state.counters["heap_peak_ratio"] = f.serialised > 0 ? f.heap_peak / f.serialised : 0;
  state.counters["rss_peak_ratio"] = f.serialised > 0 ? f.rss_peak / f.serialised : 0;
}
BENCHMARK(BM_PeakMemoryOfSerialising30MBMessage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
