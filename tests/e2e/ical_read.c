/* Reads iCalendar files with libical and prints, per file, one line of tab
 * separated fields for a test to compare:
 *
 *   FILE  ERRORS  UID  SUMMARY  DTSTART  DTEND  ATTENDEES  TRIGGER
 *
 * ERRORS counts the X-LIC-ERROR properties libical adds for every line or
 * value it could not take; DTSTART and DTEND are in UTC ("20110307T090500Z")
 * or a date ("20110307"); TRIGGER is the first alarm's offset in seconds.
 * Exit status 1 when a file cannot be read or holds no event.
 *
 *   ical_read FILE...
 */
#include <libical/ical.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return NULL;
  size_t size = 0, capacity = 4096;
  char* text = malloc(capacity);
  size_t n;
  while (text && (n = fread(text + size, 1, capacity - size - 1, file)) > 0) {
    size += n;
    if (capacity - size < 2) {
      char* bigger = realloc(text, capacity * 2);
      if (!bigger) {
        free(text);
        text = NULL;
        break;
      }
      text = bigger;
      capacity *= 2;
    }
  }
  fclose(file);
  if (text) text[size] = '\0';
  return text;
}

static const char* time_text(struct icaltimetype when) {
  if (icaltime_is_null_time(when)) return "";
  if (!icaltime_is_date(when) && !icaltime_is_utc(when)) return "FLOATING";
  return icaltime_as_ical_string(when);
}

static int count_errors(icalcomponent* component) { return icalcomponent_count_errors(component); }

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    char* text = read_file(argv[i]);
    icalcomponent* calendar = text ? icalparser_parse_string(text) : NULL;
    free(text);
    icalcomponent* event =
        calendar ? icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT) : NULL;
    if (!event) {
      printf("%s\tunreadable\n", argv[i]);
      status = 1;
      if (calendar) icalcomponent_free(calendar);
      continue;
    }
    int attendees = icalcomponent_count_properties(event, ICAL_ATTENDEE_PROPERTY);
    long trigger = 0;
    icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    if (alarm) {
      icalproperty* property = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
      if (property) trigger = icaldurationtype_as_int(icalproperty_get_trigger(property).duration);
    }
    const char* uid = icalcomponent_get_uid(event);
    const char* summary = icalcomponent_get_summary(event);
    printf("%s\t%d\t%s\t%s\t", argv[i], count_errors(calendar), uid ? uid : "",
           summary ? summary : "");
    printf("%s\t", time_text(icalcomponent_get_dtstart(event)));
    printf("%s\t%d\t%ld\n", time_text(icalcomponent_get_dtend(event)), attendees, trigger);
    icalcomponent_free(calendar);
  }
  return status;
}
