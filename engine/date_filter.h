// The export date filter: a document passes when the calendar day it was
// created on lies in one of the chosen ranges (or when none are chosen).
#pragma once

#include <vector>

#include "app/ole_date_time.h"

namespace engine {

// 1 when `date` passes the ranges, else 0. Only calendar days are compared;
// both ends of a range are inclusive.
int InDateRange(const std::vector<app::DateRange>& ranges, const app::OleDateTime& date);

}  // namespace engine
