// Building NSF stores from database descriptions (docs/database-descriptions.md):
// what `pellitrane mkdb` does, and what tests call to make their databases.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ln {

// A description that breaks a rule. Place() names where, in the form
// documents[3].items.PostedDate ("top level" for the whole description,
// "line 4, column 7" for malformed JSON); what() is "place: problem".
class DescriptionError : public std::runtime_error {
 public:
  DescriptionError(std::string place, std::string problem);
  const std::string& Place() const { return place_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::string place_;
  std::string problem_;
};

// A store that cannot be written (no such folder, no permission, disk full).
class StoreWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a store holds, for the command's closing line.
struct StoreSummary {
  size_t Documents = 0;
  size_t Views = 0;
  size_t Forms = 0;
  size_t Attachments = 0;
};

// Builds the store at `store_path` from the description file at
// `description_path`; "file" attachments are read relative to the
// description's folder. Writing is atomic: the store is built in a
// temporary file beside `store_path` and renamed over it only when
// complete, so a failure leaves `store_path` as it was. Throws
// DescriptionError for a description that breaks a rule (including a
// description file that cannot be read, or a path that names no regular
// file) and StoreWriteError when the store cannot be written.
StoreSummary BuildStore(const std::string& description_path, const std::string& store_path);

// The same for a description given as text; `base_folder` is the folder
// "file" attachments are relative to.
StoreSummary BuildStoreFromText(std::string_view description, const std::string& store_path,
                                const std::string& base_folder = ".");

}  // namespace ln
