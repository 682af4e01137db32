// Any file bytes opened as a database are refused with a status or read
// through the LN classes; damage shows as Notes errors, never as a crash.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "ln/ln.h"
#include "sys/temp_folder.h"

namespace {

// Reads the text, then walks every document link with a cursor. The loop ends at the first status
// other than LNNOERROR, so damaged text ends the walk instead of failing.
void ReadRichText(const LNRichText& body) {
  body.GetText();
  LNRTCursor cursor;
  body.GetCursor(&cursor);
  LNDocumentLink link;
  for (LNSTATUS s = cursor.GotoFirst(LNRTTYPE_DOCUMENT_LINK, &link); s == LNNOERROR;
       s = cursor.GotoNext(LNRTTYPE_DOCUMENT_LINK, &link)) {
  }
}

// Reads one document every way the LN classes allow: each item as raw bytes and as text, numbers,
// dates and rich text, plus the mail and calendar views and the form's fields. Each attachment is
// detached into the same file in `folder`. An LNError at any step ends this document only.
void ReadDocument(LNDocument& doc, const std::string& folder) {
  if (doc.Open() != LNNOERROR) return;
  try {
    LNMailMessage mail = doc;
    LNCalendarEntry entry = doc;
    doc.GetCreated().GetText();
    LNItemArray items;
    doc.GetItems(&items);
    for (LNINT i = 0; i < items.GetCount(); ++i) {
      LNItem item = items[i];
      std::string raw(item.GetValueSize(), '\0');
      item.Read(raw.data(), raw.size());
      LNText(item).GetText();
      LNNumbers(item).GetCount();
      LNDatetimes(item).GetText();
      ReadRichText(LNRichText(item));
    }
    mail.GetSender();
    mail.GetDateSent().GetText();
    mail.GetMailImportance();
    entry.GetDatetimeRange();
    entry.GetAlarmOffsetMinutes();
    LNForm form;
    if (doc.GetFormNote(&form) == LNNOERROR && form.Open() == LNNOERROR) {
      LNFormFieldArray fields;
      form.GetFormFields(&fields);
    }
    LNAttachmentArray attachments;
    doc.GetAttachments(&attachments);
    for (LNINT i = 0; i < attachments.GetCount(); ++i)
      attachments[i].Detach(folder + "attachment.bin");
  } catch (const LNError&) {
  }
}

}  // namespace

// Writes the input as the database file, then reads at most the first 1000 entries of each view. A
// file that does not open ends the input with no check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sys::TempFolder folder;
  static LNNotesSession session;
  session.Initialize();
  const std::string path = folder.Path() + "fuzz.nsf";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  LNDatabase db;
  session.GetDatabase(path, &db);
  if (db.Open() != LNNOERROR) return 0;
  try {
    LNViewFolderArray views;
    db.GetViewFolders(&views);
    for (LNINT v = 0; v < views.GetCount(); ++v) {
      LNViewFolder view = views[v];
      if (view.Open() != LNNOERROR) continue;
      LNINT count = view.GetEntryCount();
      for (LNINT e = 0; e < count && e < 1000; ++e) {
        try {
          LNDocument doc;
          if (view[e].GetDocument(&doc) == LNNOERROR) ReadDocument(doc, folder.Path());
        } catch (const LNError&) {
        }
      }
    }
    // Also reads 64 note IDs directly, starting at 0x8FA and four apart, so notes that no view
    // lists are reached too.
    for (NOTEID id = 0x8FA; id < 0x8FA + 4 * 64; id += 4) {
      LNDocument doc;
      if (db.GetDocument(id, &doc) == LNNOERROR) ReadDocument(doc, folder.Path());
    }
  } catch (const LNError&) {
  }
  return 0;
}
