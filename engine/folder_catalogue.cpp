#include "engine/folder_catalogue.h"

#include "engine/folder_names.h"
#include "engine/progress_bar.h"

namespace engine {

std::vector<FolderEntry> FolderCatalogue::Build(For use) {
  std::vector<FolderEntry> catalogue;
  const bool preview = use == For::Preview;
  // Only the preview shows the catalogue's progress.
  sys::MessageTarget* target = preview ? progress_ : nullptr;
  ProgressBar bar(sys::WM_PREVIEW_SETRANGE, sys::WM_PREVIEW_SETPOS);
  error_ = LNNOERROR;
  try {
    LNViewFolderArray views;
    database_.GetViewFolders(&views, true);
    const LNINT count = views.GetCount();
    bar.SetRange(target, count);
    bar.SetPos(target, 0);
    for (LNINT i = 0; i < count && (!preview || !stop_request_ || !*stop_request_); ++i) {
      if (i % 10 == 0) bar.SetPos(target, i);
      LNViewFolder view = views[i];
      // The name, type and folder flag are known without opening; a view
      // that cannot be opened is still catalogued, so that its export says
      // so in the log instead of the catalogue ending there.
      bool open = view.Open(0) == LNNOERROR;
      const std::string notes_name = LNStringTranslate(view.GetName(), 1024);
      if (!view.IsFolder() && !IsKeptView(notes_name, view.GetType())) {
        view.Close();
        continue;
      }
      if ((notes_name == "($All)" && settings_.ExportAllView == 0) ||
          (!preview && IsPreviewOnlyView(notes_name))) {
        view.Close();
        continue;
      }
      FolderEntry entry;
      entry.NoteId = view.GetNoteID();
      entry.Name = CatalogueName(notes_name);
      entry.HasEntries = open && view.GetEntryCount() != 0;
      catalogue.push_back(std::move(entry));
      view.Close();
    }
  } catch (const LNError& error) {
    // A Notes error ends the catalogue with what was gathered so far; the
    // run over all files does not call such a database finished.
    error_ = error.GetStatus();
  }
  return catalogue;
}

}  // namespace engine
