/*
 * Builds the about box as one column: a banner, the product title in a 15-pixel demi-bold Arial
 * label, a version line, and a centred OK button that accepts the dialog.
 */
#include "ui/about_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/lotus_notes_app.h"
#include "ui/pictures.h"
#include "ui/popup_window.h"

namespace ui {

CQuellmarAboutDlg::CQuellmarAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(QString::fromUtf8(app::kProductTitle));
  auto* layout = new QVBoxLayout(this);
  // Only the bottom has a margin, so the banner reaches the top and side edges of the box.
  layout->setContentsMargins(0, 0, 0, 10);
  layout->addWidget(new Banner(this));
  auto* title = new QLabel(QString::fromUtf8(app::kProductTitle), this);
  title->setObjectName("AboutTitle");
  QFont font("Arial");
  font.setPixelSize(15);
  font.setWeight(QFont::DemiBold);  // weight 600
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  // The macro is joined to "Version " by string-literal concatenation, so it has to expand to a
  // string literal.
  auto* version = new QLabel(QStringLiteral("Version " PELLITRANE_VERSION), this);
  version->setAlignment(Qt::AlignCenter);
  layout->addWidget(version);
  auto* ok = PictureButton(this, "&OK", "Close the about box", "ok", "AboutOk", 1);
  // Enter answers OK; Escape closes the box as in any dialog.
  ok->setDefault(true);
  ok->setAutoDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The stretches on both sides keep the OK button centred however wide the box becomes.
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  layout->addLayout(row);
  resize(DialogUnits(this, 220, 110));
}

}  // namespace ui
