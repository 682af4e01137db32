// Any bytes as a DXL export: the import either refuses them with a
// DxlError or writes a store that opens and reads without an error.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dxl/dxl_error.h"
#include "dxl/dxl_import.h"
#include "ln/ln.h"
#include "sys/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sys::TempFolder folder;
  static LNNotesSession session;
  static bool ready = session.Initialize() == LNNOERROR;
  if (!ready) std::abort();
  const std::string input = folder.Path() + "input.dxl";
  const std::string store = folder.Path() + "store.nsf";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  dxl::ImportOptions options;
  options.Inputs = {input};
  options.StorePath = store;
  try {
    dxl::ImportDxl(options);
  } catch (const dxl::DxlError&) {
    return 0;
  }
  LNDatabase db;
  if (session.GetDatabase(store, &db) != LNNOERROR || db.Open() != LNNOERROR) std::abort();
  LNViewFolderArray views;
  db.GetViewFolders(&views, true);
  for (LNINT v = 0; v < views.GetCount(); ++v) {
    LNViewFolder view = views[v];
    if (view.Open(0) != LNNOERROR) std::abort();
    for (LNINT e = 0; e < view.GetEntryCount(); ++e) {
      LNDocument doc;
      if (view[e].GetDocument(&doc) != LNNOERROR || doc.Open() != LNNOERROR) std::abort();
      LNItemArray items;
      doc.GetItems(&items);
      // Every stored value reads back; rich text decodes (a failure throws).
      for (LNINT i = 0; i < items.GetCount(); ++i)
        if (items[i].GetType() == LNITEMTYPE_RICHTEXT) LNRichText(items[i]).GetText();
    }
    view.Close();
  }
  db.Close();
  ::unlink(store.c_str());
  return 0;
}
