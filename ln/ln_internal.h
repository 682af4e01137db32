// The data behind the LN handles. Private to ln/.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ln/ln_database.h"
#include "ln/ln_item.h"
#include "ln/ln_note.h"
#include "ln/ln_rich_text.h"
#include "ln/nsf_store.h"

namespace ln {

// Runs a function once, the first time it is asked for, even from several
// threads; a run that throws is tried again next time. Cheaper than
// std::call_once, which makes a system call for every new flag.
class LazyOnce {
 public:
  template <typename F>
  void Run(F&& f) {
    if (done_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return;
    f();
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex mutex_;
};

}  // namespace ln

struct LNItemData {
  std::shared_ptr<ln::NsfStore> Store;
  ln::ItemRow Row;

  // The value bytes after the type word; read from the store once.
  std::string_view Value() const;
  // The rich-text elements (empty unless the item is rich text); decoded once.
  const std::vector<LNRTElement>& Elements() const;

 private:
  mutable ln::LazyOnce load_once_;
  mutable std::string loaded_;
  mutable ln::LazyOnce elements_once_;
  mutable std::vector<LNRTElement> elements_;
};

struct LNAttachmentData {
  std::shared_ptr<ln::NsfStore> Store;
  ln::AttachmentRow Row;
};

struct LNNoteData : std::enable_shared_from_this<LNNoteData> {
  std::shared_ptr<ln::NsfStore> Store;
  ln::NoteRow Row;
  std::atomic<int> OpenCount{0};
  std::atomic<bool> Decrypted{false};

  // The items in item order; read from the store at the first item access.
  const std::vector<std::shared_ptr<const LNItemData>>& Items() const;
  // The item as a reader sees it: null when absent, emptied when sealed.
  std::shared_ptr<const LNItemData> Find(const LNString& name) const;
  std::shared_ptr<const LNItemData> Visible(const std::shared_ptr<const LNItemData>& item) const;

 private:
  mutable ln::LazyOnce items_once_;
  mutable std::vector<std::shared_ptr<const LNItemData>> items_;
};

struct LNDatabaseData : std::enable_shared_from_this<LNDatabaseData> {
  std::string Path;
  std::string Server;
  std::shared_ptr<ln::NsfStore> Store;  // null while closed
  // How many times a document was fetched (GetDocument, by either ID), so
  // a test can tell that a note is fetched once on its way to the output.
  mutable std::atomic<std::uint64_t> DocumentsFetched{0};
};

struct LNViewData {
  std::shared_ptr<LNDatabaseData> Database;
  std::shared_ptr<ln::NsfStore> Store;
  ln::ViewRow Row;
  // A verifiable store's entries, read and checked when the view is opened.
  mutable bool EntriesChecked = false;
  mutable std::vector<ln::ViewEntryRow> Entries;
};

namespace ln {

// 0 when the calling thread may open databases, views and notes: a session
// is initialised and this thread initialised it or called InitThread.
LNSTATUS ThreadReadyStatus();

// ASCII case-insensitive comparison of item names.
bool SameItemName(const std::string& a, const std::string& b);

}  // namespace ln
