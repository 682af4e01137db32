#include "app/lotus_notes_app.h"

#include <gtest/gtest.h>

namespace {

// A job reads a copy of the settings taken when it starts: what a window
// changes afterwards does not reach it.
TEST(CLotusNotesApp, ASnapshotIsTheJobsOwnCopy) {
  app::CLotusNotesApp a;
  a.FolderMappingEnabled = 1;
  a.FolderNameMap["Inbox"] = "Received";
  a.CsvAddressMap["ann lee"] = "ann@example.com";
  a.SaveDocLink = 1;
  a.MboxMode = 0;
  a.OutputLayout = app::OutputLayout::Classic;
  const app::ConversionSettings snapshot = a.Snapshot();
  a.FolderNameMap["Inbox"] = "Changed";
  a.CsvAddressMap.clear();
  a.SaveDocLink = 0;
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
  a.ConversionActive = 0;
  EXPECT_TRUE(a.ConsumeStop());
  EXPECT_EQ(a.ConversionActive.load(), 1);
  EXPECT_FALSE(a.ConsumeStop());
}

TEST(CLotusNotesApp, AdvancedSettingsResetKeepsCheckBoxOptions) {
  app::CLotusNotesApp a;
  a.TranslateAddresses = 1;
  a.UseSmtpPattern = 1;
  a.SmtpPatternIndex = 5;
  a.SmtpDomain = "example.com";
  a.UseCsvAddressMap = 1;
  a.FolderMappingEnabled = 1;
  a.CsvAddressMap["CN=Ann Lee/O=Corp"] = "ann@example.com";
  a.FolderNameMap["Inbox"] = "Posteingang";
  a.FolderNameMap["Other"] = "x";
  a.RemoveEncryption = 1;
  a.SaveDocLink = 1;
  a.SaveInternetHeader = 1;
  a.ExportAllView = 0;

  a.ResetAdvancedSettings();

  EXPECT_EQ(a.TranslateAddresses, 0);
  EXPECT_EQ(a.UseSmtpPattern, 0);
  EXPECT_EQ(a.SmtpPatternIndex, 0);
  EXPECT_EQ(a.SmtpDomain, "");
  EXPECT_EQ(a.UseCsvAddressMap, 0);
  EXPECT_EQ(a.FolderMappingEnabled, 0);
  EXPECT_TRUE(a.CsvAddressMap.empty());
  ASSERT_EQ(a.FolderNameMap.size(), 9u);
  for (const char* name : app::kSystemFolderNames) EXPECT_EQ(a.FolderNameMap.at(name), "");
  EXPECT_EQ(a.RemoveEncryption, 1);
  EXPECT_EQ(a.SaveDocLink, 1);
  EXPECT_EQ(a.SaveInternetHeader, 1);
  EXPECT_EQ(a.ExportAllView, 0);
}

TEST(CLotusNotesApp, OneInstanceThroughTheAccessor) {
  EXPECT_EQ(&app::TheApp(), &app::TheApp());
}

}  // namespace
