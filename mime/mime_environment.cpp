// The environment's tables and the start-up entries.
#include "mime/mime_environment.h"

#include <algorithm>

#include "mime/field_code.h"
#include "mime/mime_body.h"
#include "mime/mime_code.h"
#include "mime/mime_code_base64.h"
#include "mime/mime_code_qp.h"

namespace mime {

namespace {

// Folds only ASCII A to Z, so other bytes, UTF-8 included, must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::unique_ptr<CMimeCodeBase> MakeQP() {
  auto coder = std::make_unique<CMimeCodeQP>();
  coder->SetMode(CMimeCodeQP::kBodyText);
  return coder;
}

std::unique_ptr<CMimeCodeBase> MakeBase64() {
  auto coder = std::make_unique<CMimeCodeBase64>();
  coder->SetLineBreaks(true);
  return coder;
}

std::unique_ptr<CFieldCodeBase> MakeText() { return std::make_unique<CFieldCodeText>(); }
std::unique_ptr<CFieldCodeBase> MakeAddress() { return std::make_unique<CFieldCodeAddress>(); }
std::unique_ptr<CFieldCodeBase> MakeParameter() { return std::make_unique<CFieldCodeParameter>(); }

// Drops every entry whose name matches ignoring case, so a table never holds two spellings of one
// name. A null factory therefore just unregisters the name. Otherwise the new entry is stored
// under the caller's spelling.
template <typename Entry, typename Factory>
void Enter(std::vector<Entry>& table, std::string_view name, Factory factory) {
  table.erase(std::remove_if(table.begin(), table.end(),
                             [&](const Entry& e) { return EqualsNoCase(e.name, name); }),
              table.end());
  if (factory) table.insert(table.begin(), Entry{std::string(name), factory});
}

// Linear scan returning the first case-insensitive match, or nullptr when the name is absent.
template <typename Entry>
const Entry* Find(const std::vector<Entry>& table, std::string_view name) {
  for (const Entry& e : table) {
    if (EqualsNoCase(e.name, name)) return &e;
  }
  return nullptr;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Unequal lengths can never match; the exact comparison then settles the common identical case
  // without folding.
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

MimeEnvironment& MimeEnvironment::Get() {
  // Created on first call and shared by every thread; only the boundary counter and random state
  // below are per thread.
  static MimeEnvironment environment;
  return environment;
}

MimeEnvironment::MimeEnvironment() { Reset(); }

// Clearing the custom flag before re-registering matters: the built-in factories below never set
// it, so after Reset it is false until a caller registers its own. PartCounter is reset only for
// the calling thread.
void MimeEnvironment::Reset() {
  coders_.clear();
  field_coders_.clear();
  media_types_.clear();
  custom_field_coders_ = false;
  DefaultCharset.clear();
  AutoFolding = false;
  PartCounter() = 0;

  RegisterCoder("quoted-printable", MakeQP);
  RegisterCoder("base64", MakeBase64);

  for (const char* name : {"Subject", "Comments", "Content-Description"})
    RegisterFieldCoder(name, MakeText);
  for (const char* name : {"From", "To", "Resent-To", "Cc", "Resent-Cc", "Bcc", "Resent-Bcc",
                           "Reply-To", "Resent-Reply-To"})
    RegisterFieldCoder(name, MakeAddress);
  for (const char* name : {"Content-Type", "Content-Disposition"})
    RegisterFieldCoder(name, MakeParameter);
}

void MimeEnvironment::RegisterCoder(std::string_view transfer_encoding, CoderFactory factory) {
  Enter(coders_, transfer_encoding, factory);
}

void MimeEnvironment::RegisterFieldCoder(std::string_view field_name, FieldCoderFactory factory) {
  // The flag stays set even if that custom coder is later unregistered or replaced by a built-in;
  // only Reset clears it.
  if (factory && factory != MakeText && factory != MakeAddress && factory != MakeParameter)
    custom_field_coders_ = true;
  Enter(field_coders_, field_name, factory);
}

void MimeEnvironment::RegisterMediaType(std::string_view media_type, BodyFactory factory) {
  Enter(media_types_, media_type, factory);
}

std::unique_ptr<CMimeCodeBase> MimeEnvironment::CreateCoder(
    std::string_view transfer_encoding) const {
  // An empty name is looked up as "7bit". With only the default entries nothing matches, and the
  // plain base coder is returned.
  if (transfer_encoding.empty()) transfer_encoding = "7bit";
  if (const auto* e = Find(coders_, transfer_encoding)) return e->factory();
  return std::make_unique<CMimeCodeBase>();
}

std::unique_ptr<CFieldCodeBase> MimeEnvironment::CreateFieldCoder(
    std::string_view field_name) const {
  if (const auto* e = Find(field_coders_, field_name)) return e->factory();
  return std::make_unique<CFieldCodeBase>();
}

std::unique_ptr<CMimeBody> MimeEnvironment::CreateBodyPart(std::string_view media_type) const {
  // An empty media type is looked up as "text". Unregistered types get a plain CMimeBody.
  if (media_type.empty()) media_type = "text";
  if (const auto* e = Find(media_types_, media_type)) return e->factory();
  return std::make_unique<CMimeBody>();
}

namespace {
// The boundary state of the calling thread.
struct BoundaryState {
  int PartCounter = 0;
  std::uint32_t RandomState = 1;
};
// Each thread starts with counter 0 and random state 1, so sequences are repeatable per thread
// unless SeedRandom is called.
thread_local BoundaryState boundary_state;
}  // namespace

int& MimeEnvironment::PartCounter() { return boundary_state.PartCounter; }

void MimeEnvironment::SeedRandom(std::uint32_t seed) { boundary_state.RandomState = seed; }

int MimeEnvironment::NextRandom() {
  std::uint32_t& state = boundary_state.RandomState;
  // Linear congruential step modulo 2^32. From state 1: 214013 + 2531011 = 2745024, and 2745024 >>
  // 16 = 41. The result is always 0 to 32767.
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace mime
