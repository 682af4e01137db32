// DXL import speed in bytes of DXL per second, for a mail export of memos
// with rich text, for one with large base64 attachments, and for received
// Internet mails as a server exports them by default (note format, RFC 822
// header items and MIME part items as raw item data). The inputs are
// generated once into a private temporary folder. The rich-text file is also
// read by xmllint, the cost of reading its XML alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "dxl/dxl_import.h"
#include "mime/mime_code_base64.h"
#include "sys/temp_folder.h"

namespace {

sys::TempFolder& Folder() {
  static sys::TempFolder folder;
  return folder;
}

std::string Memo(int i, size_t attachment_bytes) {
  char unid[33];
  std::snprintf(unid, sizeof unid, "C1257A3B00512E1F%016X", i);
  std::string doc =
      std::string("<document form='Memo'>\n<noteinfo noteid='") + std::to_string(0x8FA + 4 * i) +
      "' unid='" + unid +
      "'><created><datetime dst='true'>20240304T091500,00+01</datetime></created>"
      "<modified><datetime>20240304T091500,00+01</datetime></modified></noteinfo>\n"
      "<item name='Subject' summary='true'><text>Quarterly figures, part " +
      std::to_string(i) +
      "</text></item>\n<item name='From' names='true'><text>CN=Bob Roe/O=Corp</text></item>\n"
      "<item name='SendTo' names='true'><textlist><text>CN=Ann Lee/O=Corp</text>"
      "<text>CN=Eve Poe/O=Corp</text></textlist></item>\n"
      "<item name='PostedDate'><datetime>20240304T091500,00+01</datetime></item>\n"
      "<item name='Body'><richtext><pardef id='1'/>";
  for (int p = 0; p < 8; ++p)
    doc +=
        "<par def='1'>The first quarter closed <run><font style='bold' color='#1A7F37'/>12 % above "
        "plan</run>; details follow in the table and in the attached "
        "report.<break/>Regards</par>\n";
  doc +=
      "<table><tablerow><tablecell><par>North</par></tablecell><tablecell><par>1,380</par>"
      "</tablecell></tablerow></table></richtext></item>\n";
  if (attachment_bytes) {
    doc +=
        "<item name='$FILE'><object><file hosttype='bytearrayext' compression='none' name='r.bin'>"
        "<filedata>\n";
    std::string line(76, 'Q');
    for (size_t n = 0; n < attachment_bytes / 57; ++n) doc += line + "\n";
    doc += "</filedata></file></object></item>\n";
  }
  return doc + "</document>\n";
}

void PutU16(std::string& out, size_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

std::string RawItem(const std::string& name, const std::string& type, const std::string& value) {
  return "<item name='" + name + "' summary='true'><rawitemdata type='" + type + "'>\n" +
         mime::EncodeBase64Text(value) + "</rawitemdata></item>\n";
}

std::string Rfc822Item(const std::string& item, const std::string& name, const std::string& body,
                       size_t kind) {
  std::string value;
  for (size_t word : {size_t{14}, kind, size_t{0}, size_t{0}, name.size(), size_t{2}, body.size()})
    PutU16(value, word);
  return RawItem(item, "502", value + name + ": " + body);
}

std::string MimePartItem(const std::string& boundary, const std::string& headers,
                         const std::string& content) {
  std::string value;
  PutU16(value, 2);
  value += std::string("\x02\0\0\0\x02\0", 6);
  PutU16(value, boundary.size() + headers.size() + content.size());
  PutU16(value, boundary.size());
  PutU16(value, headers.size());
  value += std::string(6, '\0');
  return RawItem("Body", "19", value + boundary + headers + content);
}

// A received mail of about 4 KB of DXL: nine header items, a text and an
// HTML part under multipart/alternative.
std::string ReceivedMail(int i) {
  char unid[33];
  std::snprintf(unid, sizeof unid, "C1257A3B00512E1F%016X", i);
  const std::string n = std::to_string(i);
  std::string doc =
      std::string("<note class='document'>\n<noteinfo noteid='") + std::to_string(0x8FA + 4 * i) +
      "' unid='" + unid +
      "'><created><datetime>20240304T091500,00+01</datetime></created>"
      "<modified><datetime>20240304T091500,00+01</datetime></modified><revised><datetime/>"
      "</revised></noteinfo>\n<item name='Form' summary='true'><text>Memo</text></item>\n";
  doc += Rfc822Item("Received", "Received",
                    "from mx.corp.example by mail.corp.example;\r\n\tMon, 4 Mar 2024 "
                    "09:15:00 +0100\r\n",
                    10);
  doc += Rfc822Item("Subject", "Subject", "=?utf-8?q?Quartalsbericht_f=C3=BCr?= part " + n + "\r\n",
                    10);
  doc += Rfc822Item("From", "From", "\"Roe, Bob\" <bob.roe@corp.example>\r\n", 8);
  doc += Rfc822Item("SendTo", "To",
                    "Ann Lee <ann.lee@corp.example>,\r\n Eve Poe <eve.poe@corp.example>\r\n", 8);
  doc += Rfc822Item("CopyTo", "Cc", "Carl Fox <carl.fox@corp.example>\r\n", 8);
  doc += Rfc822Item("$MessageID", "Message-ID", "<report." + n + "@corp.example>\r\n", 10);
  doc += Rfc822Item("PostedDate", "Date", "Mon, 4 Mar 2024 09:14:55 +0100\r\n", 9);
  doc += Rfc822Item("X_Mailer", "X-Mailer", "Corp Mail 4.2\r\n", 10);
  doc += Rfc822Item("References", "References", "<thread." + n + "@corp.example>\r\n", 10);
  doc += "<item name='$NoteHasNativeMIME'><text>1</text></item>\n";
  std::string text, html = "<html><body>";
  for (int p = 0; p < 8; ++p) {
    text += "The first quarter closed 12 % above plan; details follow in the attached report.\r\n";
    html +=
        "<p>The first quarter closed <b>12 % above plan</b>; details follow in the attached "
        "report.</p>\r\n";
  }
  html += "</body></html>\r\n";
  const std::string delimiter = "\r\n--alt-" + n + "\r\n";
  doc += MimePartItem("",
                      "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"alt-" +
                          n + "\"\r\n\r\n",
                      "");
  doc += MimePartItem(delimiter, "Content-Type: text/plain; charset=utf-8\r\n\r\n", text);
  doc += MimePartItem(delimiter, "Content-Type: text/html; charset=utf-8\r\n\r\n", html);
  doc += MimePartItem("\r\n--alt-" + n + "--\r\n", "", "");
  return doc + "</note>\n";
}

const std::string& Input(const std::string& kind, int documents,
                         const std::function<std::string(int)>& document, uint64_t* size) {
  static std::map<std::string, std::string> paths;
  std::string& path = paths[kind];
  if (path.empty()) {
    path = Folder().NewFilePath(".dxl");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version='1.0' encoding='utf-8'?>\n<database xmlns='http://www.lotus.com/dxl' "
           "replicaid='C1257A3B00512E1F' title='Bench'>\n";
    for (int i = 0; i < documents; ++i) out << document(i);
    out << "</database>\n";
  }
  *size = std::ifstream(path, std::ios::binary | std::ios::ate).tellg();
  return path;
}

void Import(benchmark::State& state, const std::string& kind, int documents,
            const std::function<std::string(int)>& document) {
  uint64_t size = 0;
  dxl::ImportOptions options;
  options.Inputs = {Input(kind, documents, document, &size)};
  options.StorePath = Folder().Path() + "bench.nsf";
  for (auto _ : state) {
    dxl::ImportSummary summary = dxl::ImportDxl(options);
    // Every document is read whole: nothing is left raw or out.
    if (!summary.Notes.empty()) {
      state.SkipWithError(("the import left something out: " + summary.Notes.front().Text).c_str());
      break;
    }
    benchmark::DoNotOptimize(summary);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_ImportRichTextMemos(benchmark::State& state) {
  Import(state, "rich text", 20000, [](int i) { return Memo(i, 0); });
}
void BM_ImportMemosWithAttachments(benchmark::State& state) {
  Import(state, "attachments", 200, [](int i) { return Memo(i, 1 << 20); });
}
void BM_ImportReceivedMails(benchmark::State& state) {
  Import(state, "received", 20000, ReceivedMail);
}

// The same rich-text file read by `xmllint --stream --noout` (libxml2's
// reader, building nothing): what reading the XML alone costs, beside
// which the import's speed is judged. Skipped without xmllint.
void BM_XmllintStreamRichTextMemos(benchmark::State& state) {
  uint64_t size = 0;
  const std::string& path = Input(
      "rich text", 20000, [](int i) { return Memo(i, 0); }, &size);
  const std::string command = "xmllint --stream --noout '" + path + "' 2>/dev/null";
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    state.SkipWithError("no xmllint on PATH");
    return;
  }
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("xmllint failed");
      break;
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Speed is bytes per second of real time; the CPU column is that of the
// whole process (reader and store writer threads), which is what counts
// when other work shares the cores.
BENCHMARK(BM_ImportRichTextMemos)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_XmllintStreamRichTextMemos)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_ImportMemosWithAttachments)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ImportReceivedMails)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
