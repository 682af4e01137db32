// The local time zone, read once for the whole run.
#pragma once

namespace sys {

// With TZ unset, the C library looks at /etc/localtime again on every
// mktime call (a file-system check per converted message); naming that
// file in TZ makes it read once. An explicit TZ is left as it is. Call at
// the start of main, before any thread starts: it changes the environment.
void ReadLocalTimeZoneOnce();

}  // namespace sys
