// The folder export walks the view's entries in order; each document is
// admitted (opened, logged, filtered by date, classified by form), named,
// and handed to the converter of its kind.
#include "engine/folder_export.h"

#include <string>

#include "engine/conversion_run.h"
#include "engine/date_filter.h"
#include "engine/file_names.h"
#include "engine/progress_bar.h"
#include "notes/note_items.h"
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
// The form's name; `damage` gets the text of the error when the document's
// stored rows fail their checks (its contents cannot be read at all).
std::string FormNameOf(const LNDocument& document, std::string& damage) {
  const auto note_damage = [&](const LNError& error) {
    if (IsStoreDamage(error.GetStatus()) && damage.empty()) damage = notes::NotesErrorText(error);
  };
  try {
    LNForm form;
    if (document.GetFormNote(&form) == LNNOERROR) return LNStringTranslate(form.GetName());
  } catch (const LNError& error) {
    note_damage(error);
  }
  try {
    LNItem item;
    if (document.GetItem("Form", &item) == LNNOERROR)
      return LNStringTranslate(LNText(item).GetText(";"));
  } catch (const LNError& error) {
    note_damage(error);
  }
  return "";
}

// Whether a document of a form this converter does not know has what a
// message is made of: a subject or a body. A document whose items cannot
// be read has neither.
bool HasMessageItems(const LNDocument& document) {
  try {
    return document.HasItem("Subject") || document.HasItem("Body");
  } catch (const LNError&) {
    return false;
  }
}

// The text of a failure that ends a folder.
std::string FailureText(const std::exception& error) {
  if (const auto* notes_error = dynamic_cast<const LNError*>(&error)) {
    char buffer[LNERROR_MESSAGE_LENGTH];
    LNGetErrorMessageText(notes_error->GetStatus(), buffer, sizeof buffer);
    return buffer;
  }
  return error.what();
}

}  // namespace

std::string FolderExport::SubjectOf(const LNDocument& document) {
  try {
    return document.IsOpen() ? notes::ItemText(document, "Subject") : "";
  } catch (const LNError&) {
    // A document whose items cannot be read has no subject to show.
    return "";
  }
}

bool FolderExport::OpenFolderView(NOTEID note_id, LNViewFolder& view) {
  if (database_.GetViewFolder(note_id, &view) != LNNOERROR) {
    log_.Write("Folder view cannot be fetch with noteid \r\n");
    log_.CountError();
    return false;
  }
  if (view.Open(kViewOpenOptions) != LNNOERROR && view.Open(0) != LNNOERROR) {
    log_.Write("Folder view cannot be open \r\n");
    log_.CountError();
    return false;
  }
  return true;
}

FolderExport::Admission FolderExport::AdmitDocument(LNVFEntry& entry) {
  Admission admission;
  app::ProblemPlace place;
  place.NoteId = entry.GetNoteID();
  log_.SetProblemDocument(place);
  LNDocument& document = admission.Document;
  entry.GetDocument(&document);
  if (!document.IsNull()) document.Open(0);
  if (!document.IsOpen()) {
    log_.WriteLineAndEvent("WARNING:Document cannot be opened\r\n");
    log_.CountWarning();
    admission.Verdict = Admission::NotOpened;
    return admission;
  }

  std::string damage;
  const std::string form_name = FormNameOf(document, damage);
  admission.NoteId = document.GetNoteID();
  place.NoteId = admission.NoteId;
  place.Unid = document.GetUniversalID().GetText();
  place.Form = form_name;
  // A second handle on the note, read while the admission's handle holds
  // it open (until the document's conversion ends).
  log_.SetProblemDocument(place, [handle = LNDocument(document)] { return SubjectOf(handle); });
  log_.WriteLine("\r\nItem ID:\t" + std::to_string(admission.NoteId));
  log_.Write("Item Type:\t" + app::LogSafe(form_name) + "\r\n");
  // A document whose stored rows fail their checks is named as damaged,
  // not taken for one of an unknown form, and nothing is written from it.
  if (!damage.empty()) {
    log_.WriteLineAndEvent("ERROR:Document cannot be read: " + app::LogSafe(damage) + "\r\n");
    log_.CountError();
    document.Close();
    // Counted as a document found and not converted.
    admission.Verdict = Admission::UnknownForm;
    return admission;
  }
  bool passes = true;
  if (!settings_.DateRanges.empty())
    passes = InDateRange(settings_.DateRanges, OleDateOf(document.GetCreated())) == 1;
  admission.Kind = KindOfForm(form_name);
  // The standard layout keeps a document of another form that reads as a
  // message; the classic layout has no place for it.
  if (passes && admission.Kind == DocumentKind::Unknown &&
      settings_.OutputLayout == app::OutputLayout::Standard && HasMessageItems(document))
    admission.Kind = DocumentKind::OtherForm;
  if (!passes) {
    admission.Verdict = Admission::FilteredOut;
    return admission;
  }

  if (admission.Kind == DocumentKind::Unknown) {
    log_.WriteLineAndEvent("ERROR:Item Type not found.Entry cannot be dump in Database\r\n");
    log_.CountError();
    admission.Verdict = Admission::UnknownForm;
    return admission;
  }
  if (admission.Kind == DocumentKind::OtherForm) {
    // Written, but not as what its form is: the user learns which form.
    const std::string form = form_name.empty()
                                 ? "Document has no form"
                                 : "Form " + app::LogSafe(form_name) + " is not a mail form";
    log_.WriteLineAndEvent("WARNING:" + form + "; written as a message with its items\r\n");
    log_.CountWarning();
  }
  admission.Verdict = Admission::Admitted;
  return admission;
}

OutputChoice FolderExport::NameOutput(const std::string& folder_path, DocumentKind kind,
                                      std::uint64_t index, const std::string& output_name) {
  OutputChoice choice;
  choice.Name = CleanFileName(output_name);
  choice.Path = folder_path + OutputFileName(choice.Name, index, OutputExtension(kind));
  if (kind == DocumentKind::Calendar && sys::Utf16Length(choice.Path) > kMaxCalendarPathUnits) {
    choice.Name = "Recovered";
    choice.Path = folder_path + OutputFileName(choice.Name, index, OutputExtension(kind));
  }
  log_.WriteLineAndEvent("Processing email: " + app::LogSafe(choice.Name));
  return choice;
}

void FolderExport::EndFolderOutput(const std::string& folder_path) {
  // An MBOX file left under its partial name or cut short by the disk
  // would be removed or mistaken for a whole one by the next run.
  if (converter_.EndFolder()) return;
  log_.WriteLineAndEvent("ERROR:MBOX file could not be completed: " +
                         app::LogSafe(converter_.FolderFile(folder_path)) + "\r\n");
  log_.CountError();
}

int FolderExport::Run(const std::string& folder_path, NOTEID note_id, std::uint8_t mbox_mode,
                      FolderCounts* counts) {
  // A file that cannot be created is reported by the writers, one line per
  // document that could not be written.
  converter_.BeginFolder(folder_path, mbox_mode == 1);

  ProgressBar item_bar(sys::WM_PROGRESS_ITEM_SETRANGE, sys::WM_PROGRESS_ITEM_SETPOS);
  // Documents found, and those of them not written (filtered out by date, of
  // an unknown form, or whose writer failed).
  std::uint64_t found = 0, not_written = 0;
  bool stopped = false;
  try {
    LNViewFolder view;
    const bool open = OpenFolderView(note_id, view);
    const LNINT count = open ? view.GetEntryCount() : 0;
    item_bar.SetRange(progress_, count);
    item_bar.SetPos(progress_, 0);

    for (LNINT i = 0; i < count; ++i) {
      if (stop_()) {
        stopped = true;
        log_.WriteLine(StopCause() + ": " + std::to_string(count - i) +
                       " entries of this folder not converted");
        break;
      }
      if (i % 10 == 0) item_bar.SetPos(progress_, i);
      LNVFEntry entry = view[i];
      if (entry.IsNull()) continue;
      const std::uint8_t is_read = entry.IsUnread() ? 0 : 1;

      Admission admission = AdmitDocument(entry);
      const bool written =
          admission.Verdict == Admission::Admitted &&
          converter_.Convert(admission.Kind, admission.Document, is_read,
                             [&](const std::string& output_name) {
                               return NameOutput(folder_path, admission.Kind, i, output_name);
                             });
      log_.ClearProblemDocument();
      admission.Document.Close();
      if (admission.Verdict == Admission::FilteredOut)
        ++app_.DocumentsFilteredOut;
      else if (written)
        ++app_.DocumentsWritten;
      else
        ++app_.DocumentsFailed;
      if (admission.Verdict == Admission::NotOpened) continue;
      ++found;
      // Only what reached the output counts as dumped.
      if (!written) ++not_written;
    }
    view.Close();
  } catch (const std::exception& error) {
    // A Notes error (or a failure of the platform) ends the folder.
    log_.WriteLineAndEvent(FailureText(error) + "\tERROR:while processing folder\r\n");
    log_.CountError();
    EndFolderOutput(folder_path);
    if (counts) *counts = {found, found - not_written};
    return 1;
  }
  EndFolderOutput(folder_path);

  const std::uint64_t written = found - not_written;
  log_.WriteLineAndEvent(std::to_string(found) + "\t:items found\r\n");
  log_.WriteLineAndEvent(std::to_string(written) + "\t:items Dump\r\n");
  log_.WriteLine("Dumping of folder Finish Time:\t" + RunLog::TimeText(LocalTimeNow()));
  if (counts) *counts = {found, written};
  return stopped ? 0 : 1;
}

}  // namespace engine
