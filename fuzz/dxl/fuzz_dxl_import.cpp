// Any bytes as a DXL export: the import either refuses them with a
// DxlError or writes a store that opens and reads without an error, its
// MIME messages included.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dxl/dxl_error.h"
#include "dxl/dxl_import.h"
#include "ln/ln.h"
#include "mime/mime.h"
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
      // Every stored value reads back; rich text decodes (a failure throws);
      // a MIME message is taken apart and stored again as the mail writer
      // does.
      for (LNINT i = 0; i < items.GetCount(); ++i) {
        if (items[i].GetType() == LNITEMTYPE_RICHTEXT) LNRichText(items[i]).GetText();
        if (items[i].GetType() == LNITEMTYPE_MIME_MESSAGE) {
          mime::CMimeMessage message;
          message.Load(LNMimeItem(items[i]).GetMessage());
          std::string stored(message.GetLength(), '\0');
          if (message.Store(stored.data(), stored.size()) <= 0) std::abort();
        }
      }
    }
    view.Close();
  }
  db.Close();
  ::unlink(store.c_str());
  return 0;
}
