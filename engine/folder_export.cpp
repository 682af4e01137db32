// The folder export: one Notes view or folder into files in one output
// directory, every document logged, filtered by date, and handed to the
// reader and writer of its kind.
#include <string>

#include "engine/date_filter.h"
#include "engine/file_names.h"
#include "engine/nsf_exporter.h"
#include "engine/progress_bar.h"
#include "mail/mbox_file.h"
#include "sys/utf16.h"

namespace engine {
namespace {

constexpr LNINT kViewOpenOptions = 65537;
// The longest calendar file path, in UTF-16 code units.
constexpr size_t kMaxCalendarPathUnits = 256;

app::OleDateTime OleDateOf(const LNDatetime& when) {
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  when.GetDate(&month, &day, &year);
  when.GetTime(&hour, &minute, &second);
  return app::OleDateTime::FromParts(year, month, day, hour, minute, second);
}

// The form name of an open document. A document whose form has no
// definition still names its form in its "Form" item; it is then an
// unknown kind rather than the end of the folder.
std::string FormNameOf(const LNDocument& document) {
  try {
    LNForm form;
    if (document.GetFormNote(&form) == LNNOERROR) return LNStringTranslate(form.GetName());
  } catch (const LNError&) {
  }
  try {
    LNItem item;
    if (document.GetItem("Form", &item) == LNNOERROR)
      return LNStringTranslate(LNText(item).GetText(";"));
  } catch (const LNError&) {
  }
  return "";
}

}  // namespace

int NsfExporter::ExportFolder(const std::string& folder_path, NOTEID note_id,
                              std::uint8_t mbox_mode, FolderCounts* counts) {
  mail::MboxFile mbox;
  const std::string mbox_path = folder_path + "MboxFile.mbx";
  // A file that cannot be created is reported by the writers, one line per
  // document that could not be written.
  if (mbox_mode == 1) mbox.Open(mbox_path);

  ProgressBar item_bar(sys::WM_PROGRESS_ITEM_SETRANGE, sys::WM_PROGRESS_ITEM_SETPOS);
  // Documents found, and those of them not handed to a writer (filtered out
  // by date or of an unknown form).
  std::uint64_t found = 0, not_written = 0;
  bool stopped = false;
  try {
    LNViewFolder view;
    if (Database.GetViewFolder(note_id, &view) != LNNOERROR) {
      log_.Write("Folder view cannot be fetch with noteid \r\n");
      log_.CountError();
    } else if (view.Open(kViewOpenOptions) != LNNOERROR && view.Open(0) != LNNOERROR) {
      log_.Write("Folder view cannot be open \r\n");
      log_.CountError();
    }
    const LNINT count = view.IsOpen() ? view.GetEntryCount() : 0;
    item_bar.SetRange(ProgressTarget, count);
    item_bar.SetPos(ProgressTarget, 0);

    for (LNINT i = 0; i < count; ++i) {
      if (app_.ConversionActive == 0) {
        stopped = true;
        app_.ConversionActive = 1;
        break;
      }
      if (i % 10 == 0) item_bar.SetPos(ProgressTarget, i);
      LNVFEntry entry = view[i];
      if (entry.IsNull()) continue;
      const std::uint8_t is_read = entry.IsUnread() ? 0 : 1;

      LNDocument document;
      entry.GetDocument(&document);
      if (!document.IsNull()) document.Open(0);
      if (!document.IsOpen()) {
        log_.WriteLineAndEvent("WARNING:Document cannot be opened\r\n");
        log_.CountWarning();
        continue;
      }

      const std::string form_name = FormNameOf(document);
      ++found;
      log_.WriteLine("\r\nItem ID:\t" + std::to_string(document.GetNoteID()));
      log_.Write("Item Type:\t" + form_name + "\r\n");
      bool passes = true;
      if (!app_.DateRanges.empty())
        passes = InDateRange(app_.DateRanges, OleDateOf(document.GetCreated())) == 1;
      const NOTEID document_id = document.GetNoteID();
      document.Close();
      if (!passes) {
        ++not_written;
        continue;
      }

      const DocumentKind kind = KindOfForm(form_name);
      if (kind == DocumentKind::Unknown) {
        log_.WriteLineAndEvent("ERROR:Item Type not found.Entry cannot be dump in Database\r\n");
        ++not_written;
        log_.CountError();
        continue;
      }

      std::string name = CleanFileName(converter_->Read(kind, document_id, is_read));
      const bool into_mbox =
          mbox_mode == 1 && (kind == DocumentKind::Mail || kind == DocumentKind::Task);
      std::string path =
          into_mbox ? mbox_path : folder_path + OutputFileName(name, i, OutputExtension(kind));
      if (kind == DocumentKind::Calendar && sys::Utf16Length(path) > kMaxCalendarPathUnits) {
        name = "Recovered";
        path = folder_path + OutputFileName(name, i, OutputExtension(kind));
      }
      log_.WriteLineAndEvent("Processing email: " + name);
      converter_->Write(kind, path, document_id, into_mbox ? &mbox : nullptr);
      converter_->Clear(kind);
    }
    view.Close();
  } catch (const std::exception& error) {
    // A Notes error (or a failure of the platform) ends the folder.
    std::string text = error.what();
    if (const auto* notes_error = dynamic_cast<const LNError*>(&error)) {
      char buffer[LNERROR_MESSAGE_LENGTH];
      LNGetErrorMessageText(notes_error->GetStatus(), buffer, sizeof buffer);
      text = buffer;
    }
    log_.WriteLineAndEvent(text + "\tERROR:while processing folder\r\n");
    log_.CountError();
    mbox.Close();
    if (counts) *counts = {found, found - not_written};
    return 1;
  }
  mbox.Close();

  const std::uint64_t written = found - not_written;
  log_.WriteLineAndEvent(std::to_string(found) + "\t:items found\r\n");
  log_.WriteLineAndEvent(std::to_string(written) + "\t:items Dump\r\n");
  log_.WriteLine("Dumping of folder Finish Time:\t" + RunLog::TimeText(LocalTimeNow()));
  if (counts) *counts = {found, written};
  return stopped ? 0 : 1;
}

}  // namespace engine
