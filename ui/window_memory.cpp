/*
 * Keeps each window's geometry, keyed by its object name, and remembered text choices in
 * QSettings, opening a default QSettings on every call.
 */
#include "ui/window_memory.h"

#include <QSettings>

namespace ui {
namespace {

QString GeometryKey(const QWidget& window) {
  return "windows/" + window.objectName() + "/geometry";
}

}  // namespace

bool RestoreGeometry(QWidget& window) {
  const QByteArray geometry = QSettings().value(GeometryKey(window)).toByteArray();
  // An empty stored value skips restoreGeometry, and a stored value that restoreGeometry rejects
  // also returns false.
  return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void SaveGeometry(const QWidget& window) {
  QSettings().setValue(GeometryKey(window), window.saveGeometry());
}

QString RememberedText(const QString& key, const QString& fallback) {
  return QSettings().value(key, fallback).toString();
}

void RememberText(const QString& key, const QString& value) { QSettings().setValue(key, value); }

}  // namespace ui
