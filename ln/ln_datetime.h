// LNDatetime: a wall-clock date and time in a zone (UTC offset in minutes),
// and LNDatetimeRange, a begin and an end.
//
// A value may be a date without a time (an all-day date, a birthday), or
// null: the value of an absent date, whose month, day and year are all 0.
// Its stored form is 8 bytes (docs/nsf-store.md, "Time values").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ln/ln_status.h"
#include "ln/ln_string.h"

class LNDatetime {
 public:
  // The null value.
  LNDatetime() = default;

  // A date and time of day in the zone `zone_minutes` east of UTC (-60 is
  // UTC-01:00). Raises LNError(LNERR_ITEM_VALUE_DAMAGED) for a date that
  // does not exist (years 1-9999), a time out of range, or a zone offset
  // of 24 hours or more.
  static LNDatetime FromParts(int year, int month, int day, int hour, int minute, int second,
                              int hundredths, int zone_minutes);
  // A date without a time of day.
  static LNDatetime FromDate(int year, int month, int day);

  // The value from its 8-byte stored form (the bytes after an item's type
  // word). Raises LNError(LNERR_ITEM_VALUE_DAMAGED) when `size` is below 8
  // or the bytes do not hold a valid value.
  static LNDatetime FromRawValue(const void* bytes, size_t size);
  // The 8-byte stored form.
  std::array<uint8_t, 8> GetRawValue() const;

  bool IsNull() const { return julian_day_ == 0; }
  bool HasTime() const { return has_time_; }

  // Month (1-12), day and year in the value's own zone; all 0 for null.
  // Any pointer may be null.
  void GetDate(LNINT* month, LNINT* day, LNINT* year) const;
  // Hour (0-23), minute, second and hundredths in the value's own zone; all
  // 0 for null and for a date without time.
  void GetTime(LNINT* hour, LNINT* minute, LNINT* second, LNINT* hundredths = nullptr) const;
  // The zone as minutes east of UTC.
  LNINT GetTimeZone() const { return zone_minutes_; }

  // Moves the value into the zone `zone_minutes` east of UTC, keeping the
  // instant: AdjustTimeZone(0) gives GMT. A date without time and a null
  // value only take the zone. Returns LNERR_ITEM_VALUE_DAMAGED (changing
  // nothing) for an offset of 24 hours or more.
  LNSTATUS AdjustTimeZone(LNINT zone_minutes);

  // "MM/DD/YYYY HH:MM:SS", "MM/DD/YYYY" for a date without time, "" for
  // null, in the value's own zone.
  LNString GetText() const;

  friend bool operator==(const LNDatetime& a, const LNDatetime& b) = default;

 private:
  int32_t julian_day_ = 0;    // local date; 0 = null
  int32_t hundredths_ = 0;    // since local midnight
  int32_t zone_minutes_ = 0;  // east of UTC
  bool has_time_ = false;
};

class LNDatetimeRange {
 public:
  LNDatetimeRange() = default;
  LNDatetimeRange(const LNDatetime& begin, const LNDatetime& end) : begin_(begin), end_(end) {}
  const LNDatetime& GetBegin() const { return begin_; }
  const LNDatetime& GetEnd() const { return end_; }

 private:
  LNDatetime begin_;
  LNDatetime end_;
};
