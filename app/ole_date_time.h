// OLE date-times: days since 30 December 1899 as a double, with a status,
// the form in which export date ranges are kept.
#pragma once

#include <cstdint>

namespace app {

struct OleDateTime {
  enum Status : int32_t { Valid = 0, Invalid = 1, Null = 2 };

  double Value = 0.0;
  int32_t DateStatus = Valid;

  // From a calendar date and wall-clock time, no time-zone conversion.
  // Invalid when a field is out of range (month 13, day 0, year before 100).
  static OleDateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0);

  bool IsValid() const { return DateStatus == Valid; }

  // The calendar day the value falls on (time of day dropped), as a whole
  // number of days since 30 December 1899.
  double Day() const;

  // Splits a valid value back into its calendar date.
  void GetDate(int& year, int& month, int& day) const;
};

// One inclusive range of calendar days.
struct DateRange {
  OleDateTime Start;
  OleDateTime End;
};

}  // namespace app
