/*
 * Builds the main window's widgets and connects each button, menu entry, shortcut and drop to an
 * operation of UserInputRules. It owns those rules, and they call back through the view methods
 * here to redraw the list, status, bar and visibility. The shown rows mirror the rules'
 * NsfFileList. Each item keeps its index in that list, so sorting the view never loses the link.
 * The window also creates the preview and progress windows when the rules route a preview or an
 * export here, and it gives the progress window to the engine as the job's host.
 */
#include "ui/user_input.h"

#include <filesystem>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>

#include "ui/pictures.h"
#include "ui/save_filter_dlg.h"

namespace ui {

UserInput::UserInput(app::CLotusNotesApp& app, WindowServices services, QWidget* parent)
    : PopupWindow(parent), app_(app), services_(std::move(services)), log_(app) {
  setObjectName("MainWindow");
  // The rules hold references into services_ and to this window as its routes, so they must not
  // outlive it; the destructor detaches them first.
  rules_ = std::make_unique<UserInputRules>(
      app_, log_,
      UserInputRules::Seams{*services_.Prompter, *services_.Chooser, *services_.Thread,
                            *services_.Tasks, *services_.Desk, *this, services_.Help});

  auto* commands = new QHBoxLayout;
  auto* add =
      PictureButton(this, "&Add NSF File(s)", "Add NSF files (Ctrl+O)", "add", "AddFiles", 1000);
  auto* search = PictureButton(this, "&Search NSF File(s)", "Search a folder for NSF files",
                               "search", "SearchFiles", 1032);
  auto* remove =
      PictureButton(this, "&Remove File", "Remove the selected files from the list (Delete)",
                    "remove", "RemoveFile", 1009);
  auto* remove_all = PictureButton(this, "Remove A&ll", "Remove every file from the list",
                                   "remove-all", "RemoveAll", 1035);
  auto* preview =
      PictureButton(this, "&Preview", "Preview of the selected file", "preview", "Preview", 1018);
  auto* export_button =
      PictureButton(this, "&Export", "Export every listed file (Ctrl+E)", "export", "Export", 1012);
  for (QPushButton* button : {add, search, remove, remove_all, preview, export_button})
    commands->addWidget(button);
  commands->addStretch();
  Body()->addLayout(commands);

  list_ = new QTreeWidget(this);
  list_->setObjectName("FileList");
  list_->setProperty("controlId", 1003);
  list_->setColumnCount(kListColumns);
  list_->setHeaderLabels({"Name", "Size", "File Path"});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setAllColumnsShowFocus(true);
  list_->header()->setStretchLastSection(true);
  // A click on a column's title sorts by it; until then the rows keep the
  // order they were added in.
  list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting after an indicator of -1 does not sort the rows at once, so they stay in
  // insertion order.
  list_->setSortingEnabled(true);
  list_->header()->setSortIndicatorShown(true);
  list_->setColumnWidth(kNameColumn, 180);
  list_->setColumnWidth(kSizeColumn, 80);
  // A long path keeps its file name in sight; the tooltip has all of it.
  list_->setTextElideMode(Qt::ElideMiddle);
  // Stretch factor 1 gives the list all the spare height.
  Body()->addWidget(list_, 1);

  status_ = new QLineEdit(this);
  status_->setObjectName("Status");
  status_->setProperty("controlId", 1005);
  status_->setReadOnly(true);
  Body()->addWidget(status_);

  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar");
  bar_->setProperty("controlId", 1007);
  bar_->setTextVisible(false);
  Body()->addWidget(bar_);

  auto* bottom = new QHBoxLayout;
  stop_ = PictureButton(this, "S&top", "Stop the running process", "stop", "Stop", 1034);
  bottom->addWidget(stop_);
  bottom->addStretch();
  auto* help = PictureButton(this, "&Help", "Help (F1)", "help", "Help", 1030);
  auto* menu = new QMenu(help);
  menu->addAction("Help", [this] { rules_->Help(); })->setData(32771);
  menu->addAction("Software Homepage", [this] { rules_->Homepage(); })->setData(32774);
  menu->addAction("About", [this] { rules_->About(); })->setData(32775);
  help->setMenu(menu);
  bottom->addWidget(help);
  auto* close = PictureButton(this, "&Close", "Close the application", "close", "Close", 1);
  // Close is the default button, so Enter goes to Close, which asks before ending the application.
  close->setDefault(true);
  close->setAutoDefault(true);
  bottom->addWidget(close);
  Body()->addLayout(bottom);

  // The commands from left to right, the list and its status, then the
  // bottom row.
  ChainTabOrder({add, search, remove, remove_all, preview, export_button, list_, status_, stop_,
                 help, close});

  connect(add, &QPushButton::clicked, this, [this] { rules_->AddFiles(); });
  connect(search, &QPushButton::clicked, this, [this] { rules_->SearchFiles(); });
  connect(remove, &QPushButton::clicked, this, [this] { rules_->RemoveFile(); });
  connect(remove_all, &QPushButton::clicked, this, [this] { rules_->RemoveAll(); });
  connect(preview, &QPushButton::clicked, this, [this] { rules_->Preview(); });
  connect(export_button, &QPushButton::clicked, this, [this] { rules_->Export(); });
  connect(stop_, &QPushButton::clicked, this, [this] { rules_->Stop(); });
  connect(close, &QPushButton::clicked, this, [this] { rules_->Close(); });
  // Both signals lead to SelectionChanged, since moving the current row alone, without a change of
  // selection, can change the mark.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  // The keyboard's ways to the commands.
  auto shortcut = [this](QKeySequence keys, std::function<void()> command) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, std::move(command));
  };
  shortcut(QKeySequence::Open, [this] { rules_->AddFiles(); });
  shortcut(Qt::CTRL | Qt::Key_E, [this] { rules_->Export(); });
  shortcut(QKeySequence::HelpContents, [this] { rules_->Help(); });
  // Bound to the list with WidgetShortcut, Delete removes files only while the list has the focus.
  auto* remove_key = new QShortcut(QKeySequence::Delete, list_);
  remove_key->setContext(Qt::WidgetShortcut);
  connect(remove_key, &QShortcut::activated, this, [this] { rules_->RemoveFile(); });
  setAcceptDrops(true);
  // While a search runs, each tick moves the bar one step, as the search has no measurable
  // progress.
  search_timer_.setInterval(100);
  connect(&search_timer_, &QTimer::timeout, this, [this] { rules_->OnSearchTimer(); });

  // The view is attached before the first refresh, so the widgets start with the rules' initial
  // status and bar; Open then opens the run log.
  rules_->SetView(this);
  StatusChanged();
  ProgressChanged();
  rules_->Open();
}

// Detaching the view stops the rules from calling into widgets that are being destroyed.
UserInput::~UserInput() { rules_->SetView(nullptr); }

void UserInput::AddFilesFromCommandLine(const std::vector<std::string>& paths) {
  // An empty list is ignored, so no log lines are written for it.
  if (paths.empty()) return;
  rules_->AddNamedFiles(paths);
}

namespace {

// The row of the list's rules a shown row stands for, whatever the order
// the list is sorted in; and a row's size in bytes.
constexpr int kRowRole = Qt::UserRole + 1;

// The index is stored under kRowRole in the name column when the row is appended.
int ListRow(const QTreeWidgetItem& item) { return item.data(kNameColumn, kRowRole).toInt(); }

// Sorts the size column by bytes, not by the shown text, and names by
// their letters whatever their case.
class FileListItem : public QTreeWidgetItem {
 public:
  bool operator<(const QTreeWidgetItem& other) const override {
    // An item outside a tree sorts by name.
    const int column = treeWidget() ? treeWidget()->sortColumn() : kNameColumn;
    // Sorting by size compares bytes, so 2048 bytes come before 10240 even where the shown texts
    // would sort the other way; other columns compare text without case.
    if (column == kSizeColumn)
      return data(kSizeColumn, kRowRole).toULongLong() <
             other.data(kSizeColumn, kRowRole).toULongLong();
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

// A file's size; for a folder of DXL files, the size of its files.
std::uint64_t ListedSize(const std::string& path) {
  // A file whose size cannot be read is listed with 0 bytes.
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
  }
  std::uint64_t total = 0;
  // The walk stops at the first error it meets, and files whose size fails are left out of the
  // total.
  for (std::filesystem::recursive_directory_iterator it(path, ec), end; !ec && it != end;
       it.increment(ec))
    if (it->is_regular_file(ec)) {
      const std::uintmax_t size = it->file_size(ec);
      if (!ec) total += size;
    }
  return total;
}

// Only local file URLs are kept; null mime data or remote URLs give an empty list.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data)
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}

}  // namespace

void UserInput::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only when it carries at least one local path, so other drags show as
  // refused.
  if (!DroppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void UserInput::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = DroppedPaths(event->mimeData());
  if (paths.empty()) return;
  event->acceptProposedAction();
  rules_->AddDropped(paths);
}

// Rebuilds the rules' selection from the shown items as list indices. The mark is the current
// item's index while that item is selected; otherwise the rules' previous mark is kept. With
// nothing selected and no current item it becomes -1.
void UserInput::SelectionChanged() {
  std::set<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.insert(ListRow(*item));
  QTreeWidgetItem* current = list_->currentItem();
  int mark = current && current->isSelected() ? ListRow(*current) : rules_->Files().SelectionMark();
  if (rows.empty() && !current) mark = -1;
  rules_->Files().Select(rows, mark);
}

void UserInput::RowAppended(const NsfFileList::Row& row) {
  auto* item = new FileListItem;
  const QString path = QString::fromStdString(row.Path);
  const QFileInfo info(path);
  const std::uint64_t size = ListedSize(row.Path);
  item->setText(kNameColumn, info.fileName().isEmpty() ? path : info.fileName());
  item->setText(kSizeColumn, QLocale().formattedDataSize(static_cast<qint64>(size)));
  item->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
  item->setText(kPathColumn, path);
  for (int column = 0; column < kListColumns; ++column) item->setToolTip(column, path);
  // The count before adding equals the row's index in the rules' list, as long as rows are added
  // in the list's order and RowsReset rebuilds after removals.
  item->setData(kNameColumn, kRowRole, list_->topLevelItemCount());
  // The raw byte count is what FileListItem sorts the size column by.
  item->setData(kSizeColumn, kRowRole, QVariant::fromValue<qulonglong>(size));
  // Every row has its icon, also those that a search found, so that all
  // rows start at the same place; a folder of DXL files has a folder's.
  item->setIcon(kNameColumn, Picture(info.isDir() ? "folder" : "file"));
  list_->addTopLevelItem(item);
}

void UserInput::RowsReset() {
  // Signals are blocked so clearing does not pass an empty selection to the rules in the middle of
  // the rebuild.
  const QSignalBlocker blocker(list_);
  list_->clear();
  for (const NsfFileList::Row& row : rules_->Files().Rows()) RowAppended(row);
}

void UserInput::ScrollToRow(int row) {
  // Searched by stored index, not by shown position, because sorting may have moved the row.
  for (int shown = 0; shown < list_->topLevelItemCount(); ++shown)
    if (QTreeWidgetItem* item = list_->topLevelItem(shown); ListRow(*item) == row)
      return list_->scrollToItem(item);
}

void UserInput::StatusChanged() { status_->setText(QString::fromStdString(rules_->Status())); }

void UserInput::ProgressChanged() {
  bar_->setVisible(rules_->BarVisible());
  bar_->setRange(rules_->BarLow(), rules_->BarHigh());
  bar_->setValue(rules_->BarPos());
  stop_->setVisible(rules_->StopVisible());
  // The timer is started only when idle, so frequent progress updates do not keep restarting its
  // interval.
  if (rules_->Searching() && !search_timer_.isActive()) search_timer_.start();
  if (!rules_->Searching()) search_timer_.stop();
}

void UserInput::VisibilityChanged() { setVisible(rules_->Visible()); }

bool UserInput::AskExportOptions() {
  // Modal; true only when the options were accepted.
  savefilterDlg dialog(app_, services_, this);
  return dialog.exec() == QDialog::Accepted;
}

bool UserInput::OpenPreview() {
  // Without a job service no preview can run, and the rules then show their failure message.
  if (!services_.Jobs) return false;
  ClosePreview();
  preview_ = std::make_unique<CLotusNotesDlg>(app_, log_, services_, this);
  preview_->OnBack = [this] {
    // The window goes once this click is handled.
    preview_->hide();
    preview_.release()->deleteLater();
    rules_->PreviewClosed();
  };
  preview_->OnStartSelectedExport = [this] {
    CLotusNotesDlg* preview = preview_.get();
    // The preview pointer is captured, and the preview is hidden only when the export started, so
    // it stays open on failure.
    const bool started = RunWithProgressWindow([this, preview](engine::JobHost host) {
      return services_.Jobs->StartSelectedExport(preview->Rules().Tree(), app_.DestinationFolder,
                                                 std::move(host));
    });
    if (started) preview->hide();
    return started;
  };
  preview_->move(pos());
  preview_->show();
  // The preview opens the file the rules chose, after the window is already shown.
  preview_->Rules().Open(rules_->PreviewFile);
  return true;
}

void UserInput::ClosePreview() {
  if (preview_) preview_->hide();
  preview_.reset();
}

bool UserInput::StartExportAll() {
  if (!services_.Jobs) return false;
  return RunWithProgressWindow([this](engine::JobHost host) {
    return services_.Jobs->StartExtractAll(rules_->RunFileList, std::move(host));
  });
}

bool UserInput::RunWithProgressWindow(const std::function<bool(engine::JobHost)>& start) {
  // A new progress window replaces and deletes any earlier one.
  progress_ = std::make_unique<MigrationDlg>(app_, log_, services_, this);
  MigrationDlg* progress = progress_.get();
  progress->RequestStop = [this] { services_.Jobs->RequestStop(); };
  engine::JobHost host;
  host.Progress = progress;
  host.Events = progress;
  host.Prompter = &progress->WorkerPrompter();
  // The job's end is passed to the progress window, which holds the run's result.
  host.Finished = [progress](const engine::JobResult& result) { progress->RunEnded(result); };
  progress->move(pos());
  progress->show();
  if (start(std::move(host))) return true;
  // When the job cannot start, the progress window is removed again and the caller gets false.
  progress_.reset();
  return false;
}

}  // namespace ui
