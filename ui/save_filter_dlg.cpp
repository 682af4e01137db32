#include "ui/save_filter_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "engine/export_options.h"
#include "engine/run_log.h"
#include "ui/advance_setting_dlg.h"
#include "ui/pictures.h"
#include "ui/popup_window.h"
#include "ui/window_memory.h"

namespace ui {
namespace {

const QString kDestinationKey = QStringLiteral("export/destination");

QDate ToQDate(const std::tm& t) { return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); }

void SetDate(std::tm& t, const QDate& date) {
  t.tm_year = date.year() - 1900;
  t.tm_mon = date.month() - 1;
  t.tm_mday = date.day();
}

}  // namespace

savefilterDlg::savefilterDlg(app::CLotusNotesApp& app, const WindowServices& services,
                             QWidget* parent)
    : QDialog(parent),
      app_(app),
      services_(services),
      rules_(app, *services.Prompter, *services.Chooser) {
  setObjectName("ExportOptions");
  setWindowTitle(QString::fromUtf8(app::kProductTitle));
  auto* layout = new QVBoxLayout(this);

  auto* folder_group = new QGroupBox("Destination", this);
  auto* folder_row = new QHBoxLayout(folder_group);
  auto* folder_label = new QLabel("&Folder:", folder_group);
  destination_ = new QLineEdit(folder_group);
  destination_->setObjectName("Destination");
  folder_label->setBuddy(destination_);
  auto* browse = new QPushButton("&Browse...", folder_group);
  browse->setObjectName("Browse");
  browse->setToolTip("Choose the folder the files are written to");
  browse->setAutoDefault(false);
  folder_row->addWidget(folder_label);
  folder_row->addWidget(destination_, 1);
  folder_row->addWidget(browse);
  layout->addWidget(folder_group);

  auto* range_group = new QGroupBox("Specify Date Range", this);
  auto* grid = new QGridLayout(range_group);
  predefined_ = new QRadioButton("&Predefine Time Period", range_group);
  predefined_->setObjectName("Predefined");
  periods_ = new QComboBox(range_group);
  periods_->setObjectName("Periods");
  for (const char* period : engine::kPredefinedPeriods) periods_->addItem(period);
  manual_ = new QRadioButton("Specify Time Period &Manually", range_group);
  manual_->setObjectName("Manual");
  start_ = new QDateEdit(range_group);
  end_ = new QDateEdit(range_group);
  start_->setObjectName("StartDate");
  end_->setObjectName("EndDate");
  for (QDateEdit* picker : {start_, end_}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("dddd, MMMM dd, yyyy");
  }
  ranges_ = new QTreeWidget(range_group);
  ranges_->setObjectName("Ranges");
  ranges_->setRootIsDecorated(false);
  ranges_->setHeaderLabels({"Start Date", "End Date"});
  // Both dates are as wide as each other and never cut.
  ranges_->header()->setSectionResizeMode(QHeaderView::Stretch);
  add_ = PictureButton(range_group, "A&dd", "Add the date range", "add", "AddRange", 1006);
  remove_ = PictureButton(range_group, "&Remove", "Remove the selected date range", "remove", "RemoveRange", 1009);
  grid->addWidget(predefined_, 0, 0);
  grid->addWidget(periods_, 0, 1, 1, 3);
  grid->addWidget(manual_, 1, 0, 1, 4);
  auto* start_label = new QLabel("&Start Date:", range_group);
  auto* end_label = new QLabel("E&nd Date:", range_group);
  start_label->setBuddy(start_);
  end_label->setBuddy(end_);
  grid->addWidget(start_label, 2, 0);
  grid->addWidget(start_, 2, 1);
  grid->addWidget(end_label, 2, 2);
  grid->addWidget(end_, 2, 3);
  grid->addWidget(ranges_, 3, 0, 1, 4);
  auto* range_buttons = new QHBoxLayout;
  range_buttons->addStretch();
  range_buttons->addWidget(add_);
  range_buttons->addWidget(remove_);
  grid->addLayout(range_buttons, 4, 0, 1, 4);
  layout->addWidget(range_group, 1);

  auto* bottom = new QHBoxLayout;
  auto* advanced =
      PictureButton(this, "Ad&vance setting", "More options of the export", "help", "AdvanceSetting", 1028);
  auto* ok = PictureButton(this, "&OK", "Start with these options", "ok", "Ok", 1);
  auto* cancel = PictureButton(this, "&Cancel", "Close this dialog without exporting", "cancel", "Cancel", 2);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  bottom->addWidget(advanced);
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);

  connect(browse, &QPushButton::clicked, this, [this] {
    rules_.Destination = destination_->text().toStdString();
    rules_.Browse();
    Refresh();
  });
  connect(predefined_, &QRadioButton::clicked, this, [this] {
    rules_.ChooseManual(false);
    Refresh();
  });
  connect(manual_, &QRadioButton::clicked, this, [this] {
    rules_.ChooseManual(true);
    Refresh();
  });
  connect(add_, &QPushButton::clicked, this, [this] {
    TakePickers();
    rules_.Add();
    Refresh();
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* current = ranges_->currentItem();
    rules_.SelectedRow =
        current && current->isSelected() ? ranges_->indexOfTopLevelItem(current) : -1;
    rules_.Remove();
    Refresh();
  });
  connect(advanced, &QPushButton::clicked, this, [this] {
    Advancesettingdlg dialog(app_, services_, this);
    dialog.exec();
  });
  connect(ok, &QPushButton::clicked, this, &savefilterDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  rules_.Open(services_.Now ? services_.Now() : engine::LocalTimeNow());
  // The destination of the last export, when this start has none yet.
  if (rules_.Destination.empty())
    rules_.Destination = RememberedText(kDestinationKey).toStdString();
  start_->setDate(ToQDate(rules_.Start));
  end_->setDate(ToQDate(rules_.End));
  Refresh();
  resize(DialogUnits(this, 407, 275));
}

void savefilterDlg::TakePickers() {
  SetDate(rules_.Start, start_->date());
  SetDate(rules_.End, end_->date());
}

void savefilterDlg::Refresh() {
  destination_->setText(QString::fromStdString(rules_.Destination));
  predefined_->setChecked(!rules_.Manual());
  manual_->setChecked(rules_.Manual());
  periods_->setEnabled(rules_.PeriodListEnabled());
  for (QWidget* control : std::initializer_list<QWidget*>{start_, end_, ranges_, add_, remove_})
    control->setEnabled(rules_.ManualControlsEnabled());
  ranges_->clear();
  for (const engine::SaveFilterRules::Row& row : rules_.Rows())
    new QTreeWidgetItem(ranges_, {QString::fromStdString(row.Start), QString::fromStdString(row.End)});
  MatchLabelsToFields(*this);
}

void savefilterDlg::accept() {
  rules_.Destination = destination_->text().toStdString();
  rules_.PeriodIndex = periods_->currentIndex();
  if (!rules_.Ok(services_.Now ? services_.Now() : engine::LocalTimeNow())) return;
  RememberText(kDestinationKey, QString::fromStdString(rules_.Destination));
  QDialog::accept();
}

}  // namespace ui
