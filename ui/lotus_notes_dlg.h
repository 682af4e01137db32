// The preview window: one database as a tree of folders with check boxes,
// the entries of the folder whose name was clicked, and Export of the
// checked folders. The rules live in PreviewRules; this class shows their
// state and calls one operation per command.
#pragma once

#include <functional>
#include <memory>

#include <QLineEdit>
#include <QProgressBar>
#include <QTreeView>

#include "ui/check_box_tree_view.h"
#include "ui/popup_window.h"
#include "ui/preview_items_model.h"
#include "ui/preview_rules.h"
#include "ui/window_services.h"

namespace ui {

class CLotusNotesDlg : public PopupWindow, public PreviewView, public PreviewRoutes {
 public:
  CLotusNotesDlg(app::CLotusNotesApp& app, engine::RunLog& log, const WindowServices& services,
                 QWidget* parent = nullptr);
  ~CLotusNotesDlg() override;

  PreviewRules& Rules() { return *rules_; }
  CheckBoxTreeView& TreeView() { return *tree_; }

  // Where Back and Export lead; the main window sets them.
  std::function<void()> OnBack;
  std::function<bool()> OnStartSelectedExport;

  // PreviewView
  void StatusChanged() override;
  void ProgressChanged() override;
  void RowsChanged() override;

  // PreviewRoutes
  bool AskExportOptions() override;
  bool StartSelectedExport() override;
  void BackToMainWindow() override;

 protected:
  void OnEscape() override { rules_->Escape(); }

 private:
  app::CLotusNotesApp& app_;
  const WindowServices& services_;
  std::unique_ptr<PreviewRules> rules_;
  CheckBoxTreeView* tree_;
  PreviewItemsModel* item_rows_;
  QTreeView* items_;
  QLineEdit* status_;
  QProgressBar* bar_;
  QPushButton* stop_;
};

}  // namespace ui
