// A document converter for engine tests: it records what the folder export
// hands it and writes a small marker file (or MBOX entry) per document.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "engine/document_kinds.h"
#include "mail/mbox_file.h"

namespace testing_support {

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

  std::string Read(engine::DocumentKind, NOTEID note_id, std::uint8_t is_read) override {
    is_read_ = is_read;
    return "doc" + std::to_string(note_id);
  }
  void Write(engine::DocumentKind kind, const std::string& path, NOTEID note_id,
             mail::MboxFile* mbox) override {
    log_.push_back({kind, path, note_id, is_read_, mbox != nullptr});
    const std::string text = "Subject: doc" + std::to_string(note_id) + "\r\n\r\nbody\r\n";
    if (mbox)
      mbox->Append(text, "Monday, March 07, 2011");
    else
      std::ofstream(path, std::ios::binary) << text;
  }
  void Clear(engine::DocumentKind) override {}

 private:
  std::vector<ConvertedDocument>& log_;
  std::uint8_t is_read_ = 1;
};

}  // namespace testing_support
