// DXL import speed in bytes of DXL per second, for a mail export of memos
// with rich text and for one with large base64 attachments. The inputs are
// generated once into a private temporary folder.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "dxl/dxl_import.h"
#include "sys/temp_folder.h"

namespace {

sys::TempFolder& Folder() {
  static sys::TempFolder folder;
  return folder;
}

std::string Memo(int i, size_t attachment_bytes) {
  char unid[33];
  std::snprintf(unid, sizeof unid, "C1257A3B00512E1F%016X", i);
  std::string doc = std::string("<document form='Memo'>\n<noteinfo noteid='") + std::to_string(0x8FA + 4 * i) +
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
    doc += "<par def='1'>The first quarter closed <run><font style='bold' color='#1A7F37'/>12 % above "
           "plan</run>; details follow in the table and in the attached report.<break/>Regards</par>\n";
  doc += "<table><tablerow><tablecell><par>North</par></tablecell><tablecell><par>1,380</par>"
         "</tablecell></tablerow></table></richtext></item>\n";
  if (attachment_bytes) {
    doc += "<item name='$FILE'><object><file hosttype='bytearrayext' compression='none' name='r.bin'>"
           "<filedata>\n";
    std::string line(76, 'Q');
    for (size_t n = 0; n < attachment_bytes / 57; ++n) doc += line + "\n";
    doc += "</filedata></file></object></item>\n";
  }
  return doc + "</document>\n";
}

const std::string& Input(int documents, size_t attachment_bytes, uint64_t* size) {
  static std::string paths[2];
  std::string& path = paths[attachment_bytes ? 1 : 0];
  if (path.empty()) {
    path = Folder().NewFilePath(".dxl");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version='1.0' encoding='utf-8'?>\n<database xmlns='http://www.lotus.com/dxl' "
           "replicaid='C1257A3B00512E1F' title='Bench'>\n";
    for (int i = 0; i < documents; ++i) out << Memo(i, attachment_bytes);
    out << "</database>\n";
  }
  *size = std::ifstream(path, std::ios::binary | std::ios::ate).tellg();
  return path;
}

void Import(benchmark::State& state, int documents, size_t attachment_bytes) {
  uint64_t size = 0;
  dxl::ImportOptions options;
  options.Inputs = {Input(documents, attachment_bytes, &size)};
  options.StorePath = Folder().Path() + "bench.nsf";
  for (auto _ : state) benchmark::DoNotOptimize(dxl::ImportDxl(options));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_ImportRichTextMemos(benchmark::State& state) { Import(state, 20000, 0); }
void BM_ImportMemosWithAttachments(benchmark::State& state) { Import(state, 200, 1 << 20); }

// Speed is bytes per second of real time; the CPU column is that of the
// whole process (reader and store writer threads), which is what counts
// when other work shares the cores.
BENCHMARK(BM_ImportRichTextMemos)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ImportMemosWithAttachments)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
