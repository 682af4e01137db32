// bench-mail: the mail reader and writer end to end, from an NSF store into
// an MBOX file on disk.
//   - small text mails: mails per second (goal: 5,000);
//   - small rich-text mails (rendered as HTML): mails per second;
//   - mails with a 4 MB attachment: MB/s of attachment;
//   - peak memory while one mail with the largest attachment a message can
//     carry (31,457,279 bytes) is read and written, measured in a child
//     process against the size of the message (goal: under 4 times).
// The stores are built once at start-up with the mkdb library function.
// Rates are per wall-clock second: writing to disk is part of the work.
#include <benchmark/benchmark.h>

#include "bench/support/heap_counter.h"
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "ln/ln.h"
#include "ln/store_builder.h"
#include "mail/mail_reader.h"
#include "mail/message_writer.h"
#include "sys/temp_folder.h"

// ---- Heap accounting: live and peak bytes of every operator new ----

namespace {

constexpr int kSmallMails = 1000;
constexpr int kLargeMails = 4;
constexpr std::size_t kLargeAttachment = 4u * 1024 * 1024;
constexpr std::size_t kLargestAttachment = 31457280 - 1;
constexpr NOTEID kFirstNoteId = 0x8FA;

// Discards the run log.
class NullLog : public app::LogWriter {
 public:
  void Write(std::string_view) override {}
  void AddEvent(const std::string&) override {}
  void CountWarning() override {}
  void CountError() override { ++errors; }
  long errors = 0;
};

std::string SmallMail(int i, bool rich) {
  std::string body =
      rich
          ? R"({"richtext": [{"par": ["Hello ", {"text": "Bob", "bold": true}, ", the figures are in."]},
                              {"table": [[["North"], ["1,200"]], [["South"], ["900"]]]},
                              "Regards, Ann"]})"
          : R"("Hello Bob,\r\n\r\nthe figures for the quarter are in; see the table in the shared folder.\r\nNothing changes for the plan unless someone objects before Friday.\r\n\r\nRegards,\r\nAnn")";
  return R"({"form": "Memo", "items": {"Subject": "Quarterly figures #)" + std::to_string(i) +
         R"(", "From": "CN=Ann Lee/O=Corp", "INetFrom": "Ann Lee <ann@example.com>",
         "SendTo": ["CN=Bob Roe/O=Corp", "CN=Eve Poe/O=Corp"], "INetSendTo": ["bob@example.com", "."],
         "CopyTo": "CN=Cy Dee/O=Corp", "PostedDate": {"datetime": "2011-03-07T09:05:00+01:00"},
         "Body": )" +
         body + "}}";
}

std::string MailWithAttachment(int i, std::size_t size) {
  return R"({"form": "Memo", "items": {"Subject": "Attachment )" + std::to_string(i) +
         R"(", "INetFrom": "ann@example.com", "INetSendTo": "bob@example.com", "Body": "See the file."},
         "attachments": [{"name": "data)" +
         std::to_string(i) + R"(.bin", "size": )" + std::to_string(size) + R"(, "seed": )" +
         std::to_string(i) + "}]}";
}

std::string Description(int count, const std::function<std::string(int)>& document) {
  std::string text = R"({"title": "bench", "documents": [)";
  for (int i = 0; i < count; ++i) {
    if (i) text += ",\n";
    text += document(i);
  }
  return text + "]}";
}

// The stores and the output folder, made once.
struct Fixture {
  sys::TempFolder folder;
  std::string small_text, small_rich, large, largest;

  Fixture() {
    small_text = folder.Path() + "small_text.nsf";
    small_rich = folder.Path() + "small_rich.nsf";
    large = folder.Path() + "large.nsf";
    largest = folder.Path() + "largest.nsf";
    ln::BuildStoreFromText(Description(kSmallMails, [](int i) { return SmallMail(i, false); }),
                           small_text);
    ln::BuildStoreFromText(Description(kSmallMails, [](int i) { return SmallMail(i, true); }),
                           small_rich);
    ln::BuildStoreFromText(
        Description(kLargeMails, [](int i) { return MailWithAttachment(i, kLargeAttachment); }),
        large);
    ln::BuildStoreFromText(
        Description(1, [](int i) { return MailWithAttachment(i, kLargestAttachment); }), largest);
  }
};

Fixture& Stores() {
  static Fixture fixture;
  return fixture;
}

// An open database, a session and settings for one benchmark.
struct Conversion {
  LNNotesSession session;
  LNDatabase database;
  app::ConversionSettings settings;
  NullLog log;
  mail::MboxFile mbox;
  // The standard MBOX entry (LF line ends, sender and date separator)
  // rather than the classic "From - " one.
  bool standard_mbox = false;

  bool Open(const std::string& store, const std::string& mbox_path) {
    return session.Initialize() == LNNOERROR &&
           session.GetDatabase(store, &database) == LNNOERROR && database.Open() == LNNOERROR &&
           mbox.Open(mbox_path);
  }

  bool Convert(NOTEID note_id) {
    mail::MailRecord record = mail::ReadMail(database, note_id, settings);
    return mail::WriteMessage(record, settings, log, mail::kMailNotWrittenLine,
                              standard_mbox ? mail::MboxSink(&mbox, record, settings)
                                            : mail::MboxSink(&mbox, settings.AnsiCodePage));
  }
};

// Converts the mails of `store` one after the other into one MBOX file,
// which starts empty again after every `count` mails (and after every mail
// of `bytes_per_mail`), so the file stays small.
void ConvertMails(benchmark::State& state, const std::string& store, int count,
                  double bytes_per_mail, bool standard_mbox = false) {
  Conversion conversion;
  conversion.standard_mbox = standard_mbox;
  const std::string mbox_path = Stores().folder.Path() + "MboxFile.mbx";
  if (!conversion.Open(store, mbox_path)) {
    state.SkipWithError("the store or the MBOX file does not open");
    return;
  }
  const int per_file = bytes_per_mail > 0 ? 1 : count;
  int i = 0;
  for (auto _ : state) {
    if (i > 0 && i % per_file == 0) {
      state.PauseTiming();
      conversion.mbox.Open(mbox_path);
      state.ResumeTiming();
    }
    if (!conversion.Convert(kFirstNoteId + 4 * (i++ % count))) {
      state.SkipWithError("a mail was not written");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (bytes_per_mail > 0)
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_per_mail));
}

void BM_SmallTextMails(benchmark::State& state) {
  ConvertMails(state, Stores().small_text, kSmallMails, 0);
}
BENCHMARK(BM_SmallTextMails)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SmallRichTextMails(benchmark::State& state) {
  ConvertMails(state, Stores().small_rich, kSmallMails, 0);
}
BENCHMARK(BM_SmallRichTextMails)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MailsWith4MBAttachment(benchmark::State& state) {
  ConvertMails(state, Stores().large, kLargeMails, static_cast<double>(kLargeAttachment));
}
BENCHMARK(BM_MailsWith4MBAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MailsWith4MBAttachment_StandardMbox(benchmark::State& state) {
  ConvertMails(state, Stores().large, kLargeMails, static_cast<double>(kLargeAttachment), true);
}
BENCHMARK(BM_MailsWith4MBAttachment_StandardMbox)->Unit(benchmark::kMillisecond)->UseRealTime();

long ReadStatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return -1;
}

struct PeakFigures {
  double message, heap_peak, rss_peak;
};

// In a child process, so the figures belong to this one mail: read and
// write the mail with the largest attachment. The heap peak counts every
// live allocation from the start; the resident peak is the growth of VmHWM
// over the child's starting size (the store's pages included).
PeakFigures MeasurePeakInChild(const std::string& store, bool standard_mbox) {
  int fds[2];
  if (pipe(fds) != 0) return {0, 0, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    PeakFigures f{0, 0, 0};
    {
      Conversion conversion;
      conversion.standard_mbox = standard_mbox;
      const std::string mbox_path = Stores().folder.Path() + "Largest.mbx";
      if (conversion.Open(store, mbox_path)) {
        {
          std::ofstream reset("/proc/self/clear_refs");
          reset << "5";  // resets VmHWM to the current size
        }
        const long rss_start = ReadStatusKb("VmRSS:");
        const std::size_t heap_start = bench_support::HeapLiveBytes();
        bench_support::ResetHeapPeak();
        if (conversion.Convert(kFirstNoteId)) {
          f.heap_peak = static_cast<double>(bench_support::HeapPeakBytes() - heap_start);
          f.rss_peak = static_cast<double>(ReadStatusKb("VmHWM:") - rss_start) * 1024.0;
          conversion.mbox.Close();
          std::ifstream written(mbox_path, std::ios::binary | std::ios::ate);
          f.message = static_cast<double>(written.tellg());
        }
      }
    }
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

void PeakMemoryOfMailWith30MBAttachment(benchmark::State& state, bool standard_mbox) {
  const std::string store = Stores().largest;
  PeakFigures f{0, 0, 0};
  for (auto _ : state) f = MeasurePeakInChild(store, standard_mbox);
  if (f.message <= 0) {
    state.SkipWithError("the mail was not written");
    return;
  }
  state.counters["message_MB"] = f.message / 1e6;
  state.counters["heap_peak_MB"] = f.heap_peak / 1e6;
  state.counters["rss_peak_MB"] = f.rss_peak / 1e6;
  state.counters["heap_peak_ratio"] = f.heap_peak / f.message;
  state.counters["rss_peak_ratio"] = f.rss_peak / f.message;
}

void BM_PeakMemoryOfMailWith30MBAttachment(benchmark::State& state) {
  PeakMemoryOfMailWith30MBAttachment(state, false);
}
BENCHMARK(BM_PeakMemoryOfMailWith30MBAttachment)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryOfMailWith30MBAttachment_StandardMbox(benchmark::State& state) {
  PeakMemoryOfMailWith30MBAttachment(state, true);
}
BENCHMARK(BM_PeakMemoryOfMailWith30MBAttachment_StandardMbox)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
