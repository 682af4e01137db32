// The Notes class library stand-in: every LN class and free function.
#pragma once

#include "ln/ln_database.h"
#include "ln/ln_datetime.h"
#include "ln/ln_ids.h"
#include "ln/ln_item.h"
#include "ln/ln_note.h"
#include "ln/ln_rich_text.h"
#include "ln/ln_status.h"
#include "ln/ln_string.h"
