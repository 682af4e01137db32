// A document converter for engine tests: it records what the folder export
// hands it and writes a small marker file (or MBOX entry) per document.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "engine/document_kinds.h"
#include "mail/mbox_file.h"

namespace testing_support {

// One record per Convert call: path is the MBOX file when into_mbox is set, and otherwise the path
// the namer chose.
struct ConvertedDocument {
  engine::DocumentKind kind;
  std::string path;
  NOTEID note_id;
  std::uint8_t is_read;
  bool into_mbox;
};

class FakeConverter : public engine::DocumentConverter {
 public:
  explicit FakeConverter(std::vector<ConvertedDocument>& log) : log_(log) {}

  // folder_path is joined directly to the file name, so it is expected to end with a separator;
  // outside MBOX mode nothing is opened.
  void BeginFolder(const std::string& folder_path, bool mbox_mode) override {
    mbox_mode_ = mbox_mode;
    if (mbox_mode) mbox_.Open(folder_path + "MboxFile.mbx");
  }
  // Succeeds at once when no MBOX file is open; otherwise the result of closing it decides.
  bool EndFolder() override { return !mbox_.IsOpen() || mbox_.Close(); }

  bool Convert(engine::DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
               const engine::OutputNamer& name_output) override {
    const NOTEID note_id = document.GetNoteID();
    // The namer is asked for a name even for documents that end up in the MBOX file, so it is
    // called once per document.
    const engine::OutputChoice choice = name_output("doc" + std::to_string(note_id));
    // Only mail, task and other-form documents are appended to the MBOX; calendar, contact and
    // group documents each get their own file, even in MBOX mode.
    const bool into_mbox =
        mbox_mode_ && (kind == engine::DocumentKind::Mail || kind == engine::DocumentKind::Task ||
                       kind == engine::DocumentKind::OtherForm);
    log_.push_back({kind, into_mbox ? mbox_.Path() : choice.Path, note_id, is_read, into_mbox});
    const std::string text = "Subject: doc" + std::to_string(note_id) + "\r\n\r\nbody\r\n";
    // A fixed date string keeps each MBOX entry's separator line the same on every run.
    if (into_mbox) return mbox_.Append(text, "Monday, March 07, 2011");
    std::ofstream(choice.Path, std::ios::binary) << text;
    return true;
  }

 private:
  std::vector<ConvertedDocument>& log_;
  bool mbox_mode_ = true;
  mail::MboxFile mbox_;
};

}  // namespace testing_support
