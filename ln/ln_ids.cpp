#include "ln/ln_ids.h"

#include <cstdio>

std::string LNReplicaID::GetText() const {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%08X:%08X", First, Second);
  return buffer;
}

std::string LNUniversalID::GetText() const {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%08X%08X%08X%08X", File[0], File[1], Note[0], Note[1]);
  return buffer;
}
