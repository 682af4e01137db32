// The fault switches of a description, encryption and sealed items, and
// sessions on several threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/ln/store_fixture.h"

namespace {

using ln_testing::StoreTest;

// This turns a thrown LNError into its status, and gives LNNOERROR when nothing is thrown. Any
// other exception still passes through.
LNSTATUS StatusOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const LNError& e) {
    return e.GetStatus();
  }
  return LNNOERROR;
}

TEST_F(StoreTest, DocumentFaults) {
  Open(R"j({"documents": [
    {"key": "closed", "form": "Memo", "fault": "open", "items": {"Subject": "S"}},
    {"key": "unreadable", "form": "Memo", "fault": "read", "items": {"Subject": "S"},
     "attachments": [{"name": "a.txt", "text": "x"}], "created": "2011-03-07T09:05:00Z"}]})j");
  LNDocument closed;
  ASSERT_EQ(db_.GetDocument(0x8FA, &closed), LNNOERROR);
  // The "open" fault makes opening fail, whatever the flags, and leaves the document closed.
  EXPECT_EQ(closed.Open(0), LNERR_NOTE_CANNOT_OPEN);
  EXPECT_FALSE(closed.IsOpen());
  // Reading an item from a document that is not open throws; it does not return a status.
  EXPECT_EQ(StatusOf([&] { closed.HasItem("Subject"); }), LNERR_NOTE_NOT_OPEN);

  LNDocument doc;
  ASSERT_EQ(db_.GetDocument(0x8FE, &doc), LNNOERROR);
  ASSERT_EQ(doc.Open(0), LNNOERROR);
  // The note's own facts and its form stay readable...
  EXPECT_EQ(doc.GetCreated().GetText().str(), "03/07/2011 09:05:00");
  LNForm form;
  EXPECT_EQ(doc.GetFormNote(&form), LNNOERROR);
  // ...every item read raises.
  LNMailMessage mail = doc;
  LNCalendarEntry entry = doc;
  LNItem item;
  LNItemArray items;
  LNAttachmentArray attachments;
  const std::function<void()> reads[] = {
      [&] { doc.HasItem("Subject"); },   [&] { doc.GetItem("Subject", &item); },
      [&] { doc.GetItems(&items); },     [&] { doc.GetItemCount(); },
      [&] { doc.HasAttachments(); },     [&] { doc.GetAttachments(&attachments); },
      [&] { doc.HasLinks(); },           [&] { doc.GetCategories(); },
      [&] { mail.GetSubject(); },        [&] { mail.GetSender(); },
      [&] { mail.GetRecipients(0); },    [&] { mail.GetDateSent(); },
      [&] { mail.GetMailImportance(); }, [&] { entry.GetDatetimeRange(); },
      [&] { entry.IsRepeating(); },      [&] { entry.GetBriefDescription(); },
  };
  // The index is printed so a failure names which read did not raise.
  for (size_t i = 0; i < std::size(reads); ++i)
    EXPECT_EQ(StatusOf(reads[i]), LNERR_ITEM_CANNOT_READ) << i;
}

TEST_F(StoreTest, ViewFaults) {
  Open(R"j({"documents": [{"key": "a", "form": "Memo"}],
    "views": [{"name": "Broken", "folder": true, "fault": "open", "entries": ["a"]},
              {"name": "Third", "folder": true, "fault": {"entry": 2}, "entries": ["a", "a", "a", "a"]}]})j");
  LNViewFolderArray views;
  db_.GetViewFolders(&views);
  LNViewFolder broken = views[0];
  // A view with the "open" fault fails with both flag values, yet its name can still be read.
  EXPECT_EQ(broken.Open(65537), LNERR_VIEW_CANNOT_OPEN);
  EXPECT_EQ(broken.Open(0), LNERR_VIEW_CANNOT_OPEN);
  EXPECT_EQ(broken.GetName().str(), "Broken");
  EXPECT_EQ(StatusOf([&] { broken.GetEntryCount(); }), LNERR_VIEW_NOT_OPEN);

  LNViewFolder third = views[1];
  ASSERT_EQ(third.Open(), LNNOERROR);
  EXPECT_EQ(StatusOf([&] { third[0]; }), LNNOERROR);
  EXPECT_EQ(StatusOf([&] { third[1]; }), LNNOERROR);
  // The entry fault takes a zero-based index: only the third entry fails, and the entries after it
  // still read.
  EXPECT_EQ(StatusOf([&] { third[2]; }), LNERR_ENTRY_CANNOT_READ);
  EXPECT_EQ(StatusOf([&] { third[3]; }), LNNOERROR);
}

TEST_F(StoreTest, EncryptionAndSealedItems) {
  Open(R"j({"documents": [
    {"form": "Memo", "encrypted": true, "sealed": ["Body", "secret"],
     "items": {"Subject": "Visible", "Body": {"richtext": ["Hidden text"]}, "Secret": "s"}},
    {"form": "Memo", "encrypted": true, "decryptable": false, "sealed": ["Body"],
     "items": {"Body": "Hidden"}},
    {"form": "Memo", "decryptable": false, "items": {"Body": "Plain"}}]})j");
  LNMailMessage mail = Document(0x8FA);
  // The item "secret" in the sealed list matches "Secret", so sealed names are matched without
  // regard to case.
  EXPECT_TRUE(mail.IsEncrypted());
  EXPECT_EQ(mail.GetSubject().GetText().str(), "Visible");
  LNRichText body;
  mail.GetBody(&body);
  EXPECT_EQ(body.GetText().str(), "");
  LNText secret;
  ASSERT_EQ(mail.GetItem("Secret", &secret), LNNOERROR);
  // Before decryption, the sealed item has no values, though it reports a value size of 2.
  EXPECT_EQ(secret.GetCount(), 0);
  EXPECT_EQ(secret.GetValueSize(), 2u);
  ASSERT_EQ(mail.Decrypt(), LNNOERROR);
  mail.GetBody(&body);
  EXPECT_EQ(body.GetText().str(), "Hidden text");
  mail.GetItem("Secret", &secret);
  EXPECT_EQ(secret.GetText().str(), "s");

  LNDocument locked = Document(0x8FE);
  // A note marked not decryptable makes Decrypt throw, and its sealed Body stays empty.
  EXPECT_EQ(StatusOf([&] { locked.Decrypt(); }), LNERR_CANNOT_DECRYPT);
  LNText hidden;
  locked.GetItem("Body", &hidden);
  EXPECT_EQ(hidden.GetCount(), 0);

  // Decrypting a note that is not encrypted always succeeds.
  LNDocument plain = Document(0x902);
  // Here "decryptable": false has no effect, because the note is not encrypted.
  EXPECT_EQ(plain.Decrypt(), LNNOERROR);
}

TEST_F(StoreTest, SessionsAndThreads) {
  Open(R"j({"documents": [{"form": "Memo", "items": {"Subject": "One"}},
                          {"form": "Memo", "items": {"Subject": "Two"}}]})j");
  // A thread without InitThread cannot open anything.
  LNSTATUS without = LNNOERROR;
  std::thread([&] {
    LNDocument doc;
    db_.GetDocument(0x8FA, &doc);
    // This thread made no InitThread call, so Open returns a status instead of opening.
    without = doc.Open();
  }).join();
  EXPECT_EQ(without, LNERR_THREAD_NOT_INITIALIZED);

  // Two workers, each with its own InitThread, read the same database.
  std::string subjects[2];
  // The statuses start at a value other than LNNOERROR, so a worker that never reached Open cannot
  // pass as a success.
  LNSTATUS statuses[2] = {1, 1};
  auto worker = [&](int n) {
    session_.InitThread();
    for (int round = 0; round < 200; ++round) {
      LNMailMessage mail;
      db_.GetDocument(n == 0 ? 0x8FA : 0x8FE, &mail);
      statuses[n] = mail.Open();
      // Stopping at the first failure keeps the failing status for the checks below.
      if (statuses[n] != LNNOERROR) break;
      subjects[n] = mail.GetSubject().GetText().str();
    }
    session_.TermThread();
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(statuses[0], LNNOERROR);
  EXPECT_EQ(statuses[1], LNNOERROR);
  EXPECT_EQ(subjects[0], "One");
  EXPECT_EQ(subjects[1], "Two");
  // This thread made no InitThread call in this test, so TermThread here reports not initialized.
  EXPECT_EQ(session_.TermThread(), LNERR_THREAD_NOT_INITIALIZED);

  // After Term, nothing new opens, but what is open stays usable.
  LNDocument open = Document(0x8FA);
  // Term stops new opens, but the document opened above stays usable.
  session_.Term();
  LNDocument later;
  db_.GetDocument(0x8FE, &later);
  EXPECT_EQ(later.Open(), LNERR_SESSION_NOT_INITIALIZED);
  EXPECT_TRUE(open.HasItem("Subject"));
  LNDatabase other;
  EXPECT_EQ(session_.GetDatabase(path_, &other), LNERR_SESSION_NOT_INITIALIZED);
  session_.Initialize();
  // After Initialize runs again, the same document object opens.
  EXPECT_EQ(later.Open(), LNNOERROR);
}

}  // namespace
