// The folder listing of the preview window: one row per document of a
// folder, with the addresses, subject and date a mail list shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "sys/message_target.h"

namespace engine {

// One row of a folder listing.
struct PreviewItem {
  std::string To;
  std::string From;
  std::string Subject;
  std::uint8_t HasAttachment = 0;
  std::string DateText;
  std::uint8_t Importance = 1;
  NOTEID NoteId = 0;
  std::string FormName;
  std::uint8_t IsRead = 1;
};

class FolderListing {
 public:
  // Shows its progress on `progress` and ends early when `app`'s
  // conversion is no longer active.
  FolderListing(LNDatabase& database, const app::ConversionSettings& settings,
                const app::CLotusNotesApp& app, sys::MessageTarget* progress)
      : database_(database), settings_(settings), app_(app), progress_(progress) {}

  // The rows of the folder with note ID `note_id`; those read so far when a
  // Notes error ends the listing.
  std::vector<PreviewItem> Rows(NOTEID note_id);

 private:
  LNDatabase& database_;
  const app::ConversionSettings& settings_;
  const app::CLotusNotesApp& app_;
  sys::MessageTarget* progress_;
};

}  // namespace engine
