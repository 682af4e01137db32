/*
 * Builds the preview's rows for one folder: it opens the view, walks its entries in view order and
 * opens each entry's document once to read its form name and the fields of its row. A document
 * with a "Subject" item is read as a mail message for its importance, date, addresses and
 * attachment flag; any other is named from its form's fields. A Notes error, or the app's
 * conversion turning inactive, ends the listing with the rows read so far.
 */
#include "engine/folder_listing.h"

#include "engine/progress_bar.h"
#include "mail/note_reading.h"

namespace engine {
namespace {

// Contacts and groups have no subject: they show their name.
std::string NameOfDocumentWithoutSubject(const LNDocument& document) {
  // Takes the first of FullNameInput, FirstName or ListName, in the form's field order, that the
  // document holds with non-empty text; "" when there is no form note or none matches. Notes
  // errors propagate to the caller.
  LNForm form;
  LNFormFieldArray fields;
  if (document.GetFormNote(&form) != LNNOERROR) return "";
  form.Open(0);
  form.GetFormFields(&fields, LNFIELDTYPE_ALL);
  for (LNINT f = 0; f < fields.GetCount(); ++f) {
    const std::string field = fields[f].GetName().str();
    if (field != "FullNameInput" && field != "FirstName" && field != "ListName") continue;
    if (!document.HasItem(field)) continue;
    std::string text = mail::ItemText(document, field);
    if (!text.empty()) return text;
  }
  return "";
}

}  // namespace

std::vector<PreviewItem> FolderListing::Rows(NOTEID note_id) {
  std::vector<PreviewItem> rows;
  ProgressBar bar(sys::WM_PREVIEW_SETRANGE, sys::WM_PREVIEW_SETPOS);
  try {
    LNViewFolder view;
    if (database_.GetViewFolder(note_id, &view) != LNNOERROR) return rows;
    if (view.Open(0) != LNNOERROR) return rows;
    const LNINT count = view.GetEntryCount();
    bar.SetRange(progress_, count);
    bar.SetPos(progress_, 0);
    // ConversionActive is checked before every entry, so clearing it stops the listing between
    // documents.
    for (LNINT i = 0; i < count && app_.ConversionActive != 0; ++i) {
      if (i % 10 == 0) bar.SetPos(progress_, i);
      PreviewItem row;
      LNVFEntry entry = view[i];
      // The flag goes on the row before the null check, but a null entry's row is dropped anyway.
      if (entry.IsUnread()) row.IsRead = 0;
      if (entry.IsNull()) continue;
      LNDocument document;
      entry.GetDocument(&document);
      document.Open(0);
      // A document that cannot be opened gets no row, so there can be fewer rows than view
      // entries.
      if (!document.IsOpen()) continue;
      try {
        LNForm form;
        if (document.GetFormNote(&form) == LNNOERROR) row.FormName = form.GetName().str();
      } catch (const LNError&) {
        // Only a thrown error falls back to the "Form" item; a failed lookup that does not throw
        // leaves FormName empty.
        row.FormName = mail::ItemText(document, "Form");
      }
      row.NoteId = document.GetNoteID();
      if (document.HasItem("Subject")) {
        LNMailMessage message(document);
        row.Importance = static_cast<std::uint8_t>(message.GetMailImportance());
        row.DateText = mail::MailDateText(message);
        notes::AddressTexts addresses = notes::ReadAddresses(message, settings_);
        row.From = std::move(addresses.From);
        row.To = std::move(addresses.To);
        row.Subject = LNStringTranslate(message.GetSubject().GetText(";"));
        row.HasAttachment = document.HasAttachments() ? 1 : 0;
      } else {
        try {
          // A name that cannot be read leaves the subject empty; the row is still kept.
          row.Subject = NameOfDocumentWithoutSubject(document);
        } catch (const LNError&) {
        }
      }
      document.Close();
      rows.push_back(std::move(row));
    }
    view.Close();
  } catch (const LNError&) {
    // A Notes error ends the listing with the rows read so far.
  }
  return rows;
}

}  // namespace engine
