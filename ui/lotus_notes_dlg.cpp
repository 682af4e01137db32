/*
 * Builds the preview window's widgets around a PreviewRules object that owns the folder tree and
 * item rows, and wires each button and shortcut to one rules operation. The rules call back
 * through the PreviewView methods to refresh the status, bar and item columns, and through the
 * PreviewRoutes methods for the export options dialog and the main window's Back and Export
 * handlers. SetView links the rules to this window at the end of construction and is cleared first
 * in the destructor, so no callback reaches a window that is half built or half torn down.
 */
#include "ui/lotus_notes_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSplitter>

#include "ui/pictures.h"
#include "ui/save_filter_dlg.h"

namespace ui {

CLotusNotesDlg::CLotusNotesDlg(app::CLotusNotesApp& app, engine::RunLog& log,
                               const WindowServices& services, QWidget* parent)
    : PopupWindow(parent), app_(app), services_(services) {
  setObjectName("PreviewWindow");
  // The rules are made first, with this window as their routes, because the views below read their
  // tree and rows.
  rules_ = std::make_unique<PreviewRules>(
      app, log,
      PreviewRules::Seams{*services.Prompter, *services.Thread, *services.Desk, *this,
                          *services.Jobs, services.CloseQuestion});

  auto* splitter = new QSplitter(this);
  tree_ = new CheckBoxTreeView(rules_->Tree(), splitter);
  tree_->setObjectName("FolderTree");
  tree_->setProperty("controlId", 1002);
  item_rows_ = new PreviewItemsModel(rules_->Rows(), this);
  // A click on a column's title sorts by it; until then the folder's
  // order, newest first.
  auto* sorted = new QSortFilterProxyModel(this);
  sorted->setSourceModel(item_rows_);
  // Sorting compares the model's kSortRole values rather than the shown text, ignoring letter
  // case.
  sorted->setSortRole(PreviewItemsModel::kSortRole);
  sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
  items_ = new QTreeView(splitter);
  items_->setModel(sorted);
  items_->setObjectName("Items");
  items_->setProperty("controlId", 1003);
  items_->setRootIsDecorated(false);
  items_->setUniformRowHeights(true);
  // Indicator -1 means no column is sorted yet, so enabling sorting next keeps the source order
  // instead of sorting by column 0.
  items_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  items_->setSortingEnabled(true);
  items_->header()->setSortIndicatorShown(true);
  // One starting width in pixels per column; the loop reads kColumns entries from this array.
  const int widths[] = {28, 140, 140, 240, 130};
  for (int column = 0; column < PreviewItemsModel::kColumns; ++column)
    items_->setColumnWidth(column, widths[column]);
  items_->header()->setStretchLastSection(false);
  // Column 3 takes whatever width is left as the window grows.
  items_->header()->setSectionResizeMode(3, QHeaderView::Stretch);
  items_->setAllColumnsShowFocus(true);
  splitter->setStretchFactor(1, 3);
  splitter->setChildrenCollapsible(false);
  Body()->addWidget(splitter, 1);
  // Room for the item list's five columns; the folder tree takes a third.
  resize(DialogUnits(this, 640, 360));
  // Set after the resize so the split uses the final width: a 960 px window gives 320 and 640.
  splitter->setSizes({width() / 3, 2 * width() / 3});

  status_ = new QLineEdit(this);
  status_->setObjectName("Status");
  status_->setProperty("controlId", 1017);
  status_->setReadOnly(true);
  Body()->addWidget(status_);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar");
  bar_->setProperty("controlId", 1007);
  bar_->setTextVisible(false);
  Body()->addWidget(bar_);

  auto* bottom = new QHBoxLayout;
  stop_ = PictureButton(this, "S&top", "Stop the running process", "stop", "Stop", 1012);
  auto* help = HelpButton(this, services_);
  auto* back = PictureButton(this, "&Back", "Back to the list of files", "back", "Back", 1018);
  auto* export_button = PictureButton(this, "&Export", "Export the checked folders (Ctrl+E)",
                                      "export", "Export", 1006);
  auto* close = PictureButton(this, "&Close", "Close the application", "close", "Close", 1021);
  bottom->addWidget(stop_);
  bottom->addStretch();
  for (QPushButton* button : {help, back, export_button, close}) bottom->addWidget(button);
  Body()->addLayout(bottom);

  auto shortcut = [this](QKeySequence keys, std::function<void()> command) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, std::move(command));
  };
  shortcut(Qt::CTRL | Qt::Key_E, [this] { rules_->Export(); });
  shortcut(QKeySequence::HelpContents,
           [this] { services_.Desk->OpenAddress(services_.Help.Manual); });
  // Enter exports the checked folders, as the window is for.
  export_button->setDefault(true);
  ChainTabOrder({tree_, items_, status_, stop_, help, back, export_button, close});
  tree_->setFocus();

  connect(stop_, &QPushButton::clicked, this, [this] { rules_->Stop(); });
  connect(back, &QPushButton::clicked, this, [this] { rules_->Back(); });
  connect(export_button, &QPushButton::clicked, this, [this] { rules_->Export(); });
  connect(close, &QPushButton::clicked, this, [this] { rules_->Close(); });

  // Shows the rules' state as it stands now; later changes arrive through the PreviewView calls.
  rules_->SetView(this);
  StatusChanged();
  ProgressChanged();
}

CLotusNotesDlg::~CLotusNotesDlg() {
  rules_->SetView(nullptr);
  // The tree view unhooks itself from the folder model that the rules own,
  // so it goes before them rather than with the other child widgets.
  delete tree_;
}

void CLotusNotesDlg::StatusChanged() { status_->setText(QString::fromStdString(rules_->Status())); }

void CLotusNotesDlg::ProgressChanged() {
  bar_->setVisible(rules_->BarAndStopVisible());
  stop_->setVisible(rules_->BarAndStopVisible());
  // qMax keeps the range from inverting when the rules report a high below the low: 5..0 becomes
  // 5..5.
  bar_->setRange(rules_->BarLow(), qMax(rules_->BarLow(), rules_->BarHigh()));
  bar_->setValue(rules_->BarPos());
}

void CLotusNotesDlg::RowsChanged() {
  item_rows_->RowsReplaced();
  // The date and the attachment picture are never cut; names and subjects
  // are sized to their content within a share of the width.
  QHeaderView* header = items_->header();
  for (int column = 0; column < PreviewItemsModel::kColumns; ++column)
    if (column != 3) items_->resizeColumnToContents(column);
  // Names (columns 1 and 2) are capped at a fifth of the visible width, but never below 110 px: a
  // 1000 px view caps them at 200.
  const int share = qMax(110, items_->viewport()->width() / 5);
  for (int column : {1, 2})
    if (header->sectionSize(column) > share) header->resizeSection(column, share);
}

bool CLotusNotesDlg::AskExportOptions() {
  savefilterDlg dialog(app_, services_, this);
  return dialog.exec() == QDialog::Accepted;
}

bool CLotusNotesDlg::StartSelectedExport() {
  // False when the main window has set no handler.
  return OnStartSelectedExport && OnStartSelectedExport();
}

void CLotusNotesDlg::BackToMainWindow() {
  if (OnBack) OnBack();
}

}  // namespace ui
