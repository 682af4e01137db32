/*
 * Builds the one stderr line for a run's problem. The line names the database (last path
 * component), folder and document, each followed by ": ", then the problem's level and text with
 * its leading log mark stripped. A failed write adds the system's reason, and a next step may
 * follow, chosen by matching phrases in the text. Every piece from outside passes through
 * TerminalSafe, so control characters are shown as "\xNN" and line breaks become single blanks.
 */
#include "cli/problem_line.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace cli {
namespace {

std::string Hex(unsigned value) {
  char text[8];
  // Four visible characters plus the terminator fit in 8 bytes, e.g. 7 becomes "\x07".
  std::snprintf(text, sizeof text, "\\x%02X", value);
  return text;
}

// The log's text of a problem without its "ERROR:" or "WARNING:" mark,
// which the line says in words.
std::string_view WithoutMark(std::string_view text) {
  // Only the first matching mark is removed, along with one colon and any blanks after it: "ERROR:
  // disk" gives "disk".
  for (std::string_view mark : {"ERROR", "WARNING"}) {
    if (text.substr(0, mark.size()) != mark) continue;
    text.remove_prefix(mark.size());
    if (!text.empty() && text.front() == ':') text.remove_prefix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    break;
  }
  return text;
}

// What to do next, by what the designed line of the problem says.
struct NextStep {
  const char* Says;
  const char* Step;  // "%s" stands for the problems report's path
};
// Entries are tried in order, and the first whose Says occurs anywhere in the text wins.
constexpr NextStep kNextSteps[] = {
    {"Database cannot be Opened",
     "check the path; `pellitrane check FILE` tells whether it is a sound NSF store"},
    {"is being written by another run", "let that run end, or convert into another --output"},
    {"not converted: ",
     "re-export the document from Notes in a readable form, or keep the "
     "original; the problems report %s lists it"},
    {"Entry is Not Dump", "the problems report %s lists the document"},
    {"cannot be dump", "the problems report %s lists the document"},
    {"is not dump.", "the problems report %s lists the document"},
    {"cannot be read", "the problems report %s lists the document"},
};

std::string StepFor(std::string_view what, const std::string& problems_report) {
  for (const NextStep& next : kNextSteps) {
    if (what.find(next.Says) == std::string_view::npos) continue;
    std::string step = next.Step;
    const size_t at = step.find("%s");
    if (at == std::string::npos) return step;
    // A step that must name the problems report is dropped whole when no report path is known.
    if (problems_report.empty()) return "";
    return step.replace(at, 2, problems_report);
  }
  return "";
}

}  // namespace

std::string FileName(const std::string& path) {
  // Only '/' counts as a separator. A path without one is returned unchanged.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TerminalSafe(const std::string& text) {
  std::string safe;
  safe.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Trace: "a \n  b" keeps "a ", adds no second blank at the break, skips the two blanks after
    // it and gives "a b".
    if (c == '\t' || c == '\r' || c == '\n') {
      // One blank for a break and the blanks around it.
      if (!safe.empty() && safe.back() != ' ') safe += ' ';
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    } else if (c < 0x20 || c == 0x7F) {
      safe += Hex(c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: the C1 controls, which terminals obey too.
      safe += Hex(static_cast<unsigned char>(text[++i]));
    } else {
      // Every other byte, including the rest of UTF-8 sequences, is copied unchanged.
      safe += static_cast<char>(c);
    }
  }
  while (!safe.empty() && safe.back() == ' ') safe.pop_back();
  return safe;
}

std::string ProblemLine(const engine::CountedProblem& problem, const std::string& problems_report) {
  const app::ProblemPlace& place = problem.Place;
  std::string line;
  // Empty parts, such as a problem with no folder, add nothing, so the line never shows ": : ".
  const auto add = [&line](const std::string& part) {
    if (part.empty()) return;
    line += TerminalSafe(part) + ": ";
  };
  add(FileName(place.Database));
  add(place.Folder);
  // The subject is preferred. The note ID is used only without one, and with neither no document
  // part is written.
  if (!place.Subject.empty())
    add("\"" + place.Subject + "\"");
  else if (place.NoteId != 0)
    add("document with note ID " + std::to_string(place.NoteId));
  const std::string_view what = WithoutMark(problem.WhatHappened);
  line += problem.IsError ? "error: " : "warning: ";
  line += TerminalSafe(std::string(what));
  if (problem.Failure) {
    const std::string reason = std::strerror(problem.Failure->Error);
    // The system's reason is added only when the message does not already contain it, so it is not
    // said twice.
    if (what.find(reason) == std::string_view::npos)
      line += " (" + reason + ": " + TerminalSafe(problem.Failure->Path) + ")";
  }
  std::string step = StepFor(what, problems_report);
  // A write failure with no matching step still gets advice about the destination.
  if (step.empty() && problem.Failure)
    step = "check that the destination can be written and has room";
  if (!step.empty()) line += "; " + TerminalSafe(step);
  return line;
}

std::string DiskFullLine(const sys::WriteFailure& failure) {
  return std::string(std::strerror(failure.Error)) + " while writing " +
         TerminalSafe(failure.Path) +
         "; the run was stopped. Free space and run again with --resume.";
}

}  // namespace cli
