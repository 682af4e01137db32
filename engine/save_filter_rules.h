// What the export options dialog does, without the dialog: the destination
// folder, the predefined period or the manual date ranges, and what OK
// checks and stores. Manual ranges go straight into the settings' range
// list while the dialog is open, row n of the list being range n.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "sys/file_chooser.h"
#include "sys/prompter.h"

namespace engine {

class SaveFilterRules {
 public:
  struct Row {
    std::string Start;
    std::string End;
  };

  SaveFilterRules(app::CLotusNotesApp& app, sys::Prompter& prompter, sys::FileChooser& chooser)
      : app_(app), prompter_(prompter), chooser_(chooser) {}

  // Opening at local time `now`: empty destination, "Predefine Time
  // Period" with "All Time", both pickers on today at this time of day, no
  // ranges (the settings' range list is emptied).
  void Open(const std::tm& now);

  // "..." : the chosen folder replaces the destination text.
  void Browse();
  // The two radio buttons.
  void ChooseManual(bool manual);
  // The manual ranges.
  void Add();
  void Remove();
  // True when the dialog may close with OK; otherwise the reason was shown.
  bool Ok(const std::tm& now);

  // What the dialog shows and the user edits.
  std::string Destination;
  int PeriodIndex = 0;
  std::tm Start{};
  std::tm End{};
  int SelectedRow = -1;
  bool Manual() const { return manual_; }
  const std::vector<Row>& Rows() const { return rows_; }
  // Enabled in predefined mode: the period list; in manual mode: the
  // pickers, the list, Add and Remove.
  bool PeriodListEnabled() const { return !manual_; }
  bool ManualControlsEnabled() const { return manual_; }

 private:
  void ShowMessage(const std::string& text);

  app::CLotusNotesApp& app_;
  sys::Prompter& prompter_;
  sys::FileChooser& chooser_;
  bool manual_ = false;
  std::vector<Row> rows_;
};

// A date as the range list shows it, "%A, %B %d, %Y" in English whatever
// the desktop's language: "Wednesday, March 11, 2015".
std::string RangeDateText(const std::tm& date);

}  // namespace engine
