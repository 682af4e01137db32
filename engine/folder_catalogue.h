// The folder catalogue: which views and folders of an open database are
// exported, in database order, and under which names.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "sys/message_target.h"

namespace engine {

// One catalogued view or folder.
struct FolderEntry {
  std::string Name;  // output name: a system folder's display name, else the Notes name
  NOTEID NoteId = 0;
  std::uint8_t HasEntries = 0;
};

class FolderCatalogue {
 public:
  // The preview's catalogue shows its progress on `progress`, holds the
  // views that only the preview lists, and ends early when the user stops
  // the task (`stop_request`, null when nothing can stop it); a
  // conversion's is always whole, so that a stop is taken between its
  // folders and counts the folders left.
  enum class For { Conversion, Preview };

  FolderCatalogue(LNDatabase& database, const app::ConversionSettings& settings,
                  const std::atomic<bool>* stop_request, sys::MessageTarget* progress)
      : database_(database),
        settings_(settings),
        stop_request_(stop_request),
        progress_(progress) {}

  std::vector<FolderEntry> Build(For use);
  // The Notes error that ended the last catalogue before its end;
  // LNNOERROR when it was read whole.
  LNSTATUS Error() const { return error_; }

 private:
  LNDatabase& database_;
  const app::ConversionSettings& settings_;
  const std::atomic<bool>* stop_request_;
  sys::MessageTarget* progress_;
  LNSTATUS error_ = LNNOERROR;
};

}  // namespace engine
