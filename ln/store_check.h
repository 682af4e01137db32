// The full check of an NSF store (`pellitrane check`): every page as SQLite
// sees it, the catalogue, every view with its entries, every note with its
// item and attachment rows, every item value and every attachment's
// content against their checksums. What the converter checks as it reads,
// done for the whole store at once, and said in plain words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ln/ln_status.h"

namespace ln {

struct StoreCheckReport {
  // Not 0 when the file could not be opened as a store at all.
  LNSTATUS OpenStatus = LNNOERROR;
  // False for a store built before stores kept checksums over their rows:
  // only its pages and the value checksums it has could be checked.
  bool Verifiable = false;
  uint64_t Documents = 0;  // notes checked, of every class
  uint64_t Views = 0;
  uint64_t Values = 0;       // item values read and checked
  uint64_t Attachments = 0;  // attachment contents read and checked
  // One sentence per damaged part: which note, view, item or attachment,
  // and what is wrong with it.
  std::vector<std::string> Problems;

  bool Sound() const { return OpenStatus == LNNOERROR && Problems.empty(); }
};

StoreCheckReport CheckStore(const std::string& path);

}  // namespace ln
