#include "ui/pictures.h"

#include <map>
#include <memory>
#include <string>

#include <QPainter>
#include <QSvgRenderer>

#include "app/lotus_notes_app.h"

// Resources of a static library must be registered by name, outside any
// namespace.
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace ui {
namespace {

QSvgRenderer& Renderer(const char* name) {
  static bool registered = (RegisterPictures(), true);
  (void)registered;
  static std::map<std::string, std::unique_ptr<QSvgRenderer>> renderers;
  auto& renderer = renderers[name];
  if (!renderer)
    renderer = std::make_unique<QSvgRenderer>(QString(":/pellitrane/%1.svg").arg(name));
  return *renderer;
}

}  // namespace

QPixmap PicturePixmap(const char* name, QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  Renderer(name).render(&painter);
  return pixmap;
}

QIcon Picture(const char* name) {
  // Drawn once per name: a tree or list shows the same picture on many
  // rows, and copies of an icon share its pixmaps.
  // Kept to the end of the process, past the application object.
  static auto* icons = new std::map<std::string, QIcon>;
  QIcon& icon = (*icons)[name];
  if (icon.isNull())
    for (int side : {16, 24, 32, 64}) icon.addPixmap(PicturePixmap(name, QSize(side, side)));
  return icon;
}

Banner::Banner(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Banner::sizeHint() const {
  // 50 dialog units: a dialog unit is an eighth of the font's height.
  return QSize(200, fontMetrics().height() * 50 / 8);
}

void Banner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  Renderer("banner").render(&painter, QRectF(rect()));
  QFont title = font();
  title.setWeight(QFont::DemiBold);
  // The title keeps clear of the picture on the banner's right fifth.
  const int left = height() / 3;
  const int room = width() * 4 / 5 - left;
  int size = qMax(8, height() * 3 / 10);
  for (; size > 8; --size) {
    title.setPixelSize(size);
    if (QFontMetrics(title).horizontalAdvance(QString::fromUtf8(app::kProductTitle)) <= room) break;
  }
  title.setPixelSize(size);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(left, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(app::kProductTitle));
}

}  // namespace ui
