/*
 * Checks the application object's settings handling. A snapshot a job takes must not change with
 * later edits, and a stop request is consumed once. Resetting advanced settings must clear only
 * the address and folder mapping options, and TheApp must return one instance.
 */
#include "app/lotus_notes_app.h"

#include <gtest/gtest.h>

namespace {

// A job reads a copy of the settings taken when it starts: what a window
// changes afterwards does not reach it.
TEST(CLotusNotesApp, ASnapshotIsTheJobsOwnCopy) {
  app::CLotusNotesApp a;
  a.Settings.FolderMappingEnabled = 1;
  a.Settings.FolderNameMap["Inbox"] = "Received";
  a.Settings.CsvAddressMap["ann lee"] = "ann@example.com";
  a.Settings.SaveDocLink = 1;
  a.Settings.MboxMode = 0;
  a.Settings.OutputLayout = app::OutputLayout::Classic;
  // The maps, flags and layout are set before the snapshot; the changes after it must not show in
  // it.
  const app::ConversionSettings snapshot = a.Snapshot();
  a.Settings.FolderNameMap["Inbox"] = "Changed";
  a.Settings.CsvAddressMap.clear();
  a.Settings.SaveDocLink = 0;
  EXPECT_EQ(snapshot.FolderNameMap.at("Inbox"), "Received");
  EXPECT_EQ(snapshot.CsvAddressMap.at("ann lee"), "ann@example.com");
  EXPECT_EQ(snapshot.SaveDocLink, 1);
  EXPECT_EQ(snapshot.MboxMode, 0);
  EXPECT_EQ(snapshot.OutputLayout, app::OutputLayout::Classic);
}

// A stop is taken once: the first test sees it and lets the run go on.
TEST(CLotusNotesApp, AStopIsConsumedOnce) {
  app::CLotusNotesApp a;
  EXPECT_FALSE(a.ConsumeStop());
  // Setting ConversionActive to 0 is the stop request. ConsumeStop reports it once and sets the
  // flag back to 1, so the next call sees no stop.
  a.ConversionActive = 0;
  EXPECT_TRUE(a.ConsumeStop());
  EXPECT_EQ(a.ConversionActive.load(), 1);
  EXPECT_FALSE(a.ConsumeStop());
}

TEST(CLotusNotesApp, AdvancedSettingsResetKeepsCheckBoxOptions) {
  app::CLotusNotesApp a;
  a.Settings.TranslateAddresses = 1;
  a.Settings.UseSmtpPattern = 1;
  a.Settings.SmtpPatternIndex = 5;
  a.Settings.SmtpDomain = "example.com";
  a.Settings.UseCsvAddressMap = 1;
  a.Settings.FolderMappingEnabled = 1;
  a.Settings.CsvAddressMap["CN=Ann Lee/O=Corp"] = "ann@example.com";
  a.Settings.FolderNameMap["Inbox"] = "Posteingang";
  a.Settings.FolderNameMap["Other"] = "x";
  // These four are check-box options the reset must leave as they are, including ExportAllView at
  // 0.
  a.Settings.RemoveEncryption = 1;
  a.Settings.SaveDocLink = 1;
  a.Settings.SaveInternetHeader = 1;
  a.Settings.ExportAllView = 0;

  a.ResetAdvancedSettings();

  EXPECT_EQ(a.Settings.TranslateAddresses, 0);
  EXPECT_EQ(a.Settings.UseSmtpPattern, 0);
  EXPECT_EQ(a.Settings.SmtpPatternIndex, 0);
  EXPECT_EQ(a.Settings.SmtpDomain, "");
  EXPECT_EQ(a.Settings.UseCsvAddressMap, 0);
  EXPECT_EQ(a.Settings.FolderMappingEnabled, 0);
  EXPECT_TRUE(a.Settings.CsvAddressMap.empty());
  // The folder map is rebuilt rather than emptied: the added "Other" entry goes, and each name of
  // kSystemFolderNames maps to an empty string.
  ASSERT_EQ(a.Settings.FolderNameMap.size(), 9u);
  for (const char* name : app::kSystemFolderNames) EXPECT_EQ(a.Settings.FolderNameMap.at(name), "");
  EXPECT_EQ(a.Settings.RemoveEncryption, 1);
  EXPECT_EQ(a.Settings.SaveDocLink, 1);
  EXPECT_EQ(a.Settings.SaveInternetHeader, 1);
  EXPECT_EQ(a.Settings.ExportAllView, 0);
}

TEST(CLotusNotesApp, OneInstanceThroughTheAccessor) { EXPECT_EQ(&app::TheApp(), &app::TheApp()); }

}  // namespace
