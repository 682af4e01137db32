// The standard forms of the mail template, present in every store unless
// its description defines a form of the same name.
#pragma once

#include <string>
#include <vector>

#include "ln/ln_note.h"

namespace ln {

struct FormFieldSpec {
  std::string Name;
  LNFIELDTYPE Type = LNFIELDTYPE_TEXT;
};

struct FormSpec {
  std::string Name;
  std::vector<FormFieldSpec> Fields;
};

// Memo, Reply, NonDelivery Report, Return Receipt, Task, Appointment,
// Notice, Person and Group, in that order.
const std::vector<FormSpec>& StandardForms();

}  // namespace ln
