// What the windows remember between starts, in the user's QSettings
// (~/.config/Pellitrane/pellitrane-gui.conf; tests point QSettings at a
// scratch folder): each window's size and place by its object name, and
// the last choices of the export options.
#pragma once

#include <QString>
#include <QWidget>

namespace ui {

// Puts `window` where it was when it last closed; false when nothing is
// remembered for it (it keeps the place it was given).
bool RestoreGeometry(QWidget& window);
void SaveGeometry(const QWidget& window);

// A remembered choice; `fallback` when none is.
QString RememberedText(const QString& key, const QString& fallback = {});
void RememberText(const QString& key, const QString& value);

}  // namespace ui
