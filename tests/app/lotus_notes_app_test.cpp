#include "app/lotus_notes_app.h"

#include <gtest/gtest.h>

namespace {

TEST(CLotusNotesApp, FreshStartHasTheDefaults) {
  app::CLotusNotesApp a;
  EXPECT_TRUE(a.DateRanges.empty());
  EXPECT_EQ(a.PreviewMode, 0);
  EXPECT_EQ(a.ConversionActive.load(), 1);
  EXPECT_FALSE(a.LogFile.IsOpen());
  EXPECT_EQ(a.TotalWarnings, 0u);
  EXPECT_EQ(a.TotalErrors, 0u);
  EXPECT_EQ(a.CountErrors, 0);
  EXPECT_EQ(a.DatabaseWarnings, 0u);
  EXPECT_EQ(a.DatabaseErrors, 0u);
  EXPECT_EQ(a.DestinationFolder, "");
  EXPECT_EQ(a.ExportAllView, 1);
  EXPECT_EQ(a.ProgressWindow, nullptr);
  EXPECT_EQ(a.TranslateAddresses, 0);
  EXPECT_EQ(a.UseSmtpPattern, 0);
  EXPECT_EQ(a.SmtpPatternIndex, 0);
  EXPECT_EQ(a.SmtpDomain, "");
  EXPECT_EQ(a.UseCsvAddressMap, 0);
  EXPECT_EQ(a.FolderMappingEnabled, 0);
  EXPECT_TRUE(a.CsvAddressMap.empty());
  EXPECT_TRUE(a.FolderNameMap.empty());
  EXPECT_EQ(a.RemoveEncryption, 0);
  EXPECT_EQ(a.SaveDocLink, 0);
  EXPECT_EQ(a.SaveInternetHeader, 0);
  EXPECT_EQ(a.TaskRunning.load(), 0);
  EXPECT_EQ(a.LogFilePath, "");
  EXPECT_EQ(a.AnsiCodePage.Name(), "windows-1252");
  EXPECT_EQ(a.OutputLayout, app::OutputLayout::Standard);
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
