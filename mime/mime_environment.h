// The process-wide MIME environment: the tables that pick a content coder by
// transfer encoding, a header-field coder by field name and a body class by
// media type, the default charset and the folding switch, and the state
// behind boundaries (part counter, pseudo-random generator).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mime {

class CMimeCodeBase;
class CFieldCodeBase;
class CMimeBody;

class MimeEnvironment {
 public:
  using CoderFactory = std::unique_ptr<CMimeCodeBase> (*)();
  using FieldCoderFactory = std::unique_ptr<CFieldCodeBase> (*)();
  using BodyFactory = std::unique_ptr<CMimeBody> (*)();

  // The one environment of the process, filled on first use: content coders
  // "quoted-printable" (body mode) and "base64" (with line breaks); field
  // coders for "Subject", "Comments", "Content-Description" (text), the
  // address fields and "Content-Type", "Content-Disposition" (parameter);
  // no body classes.
  static MimeEnvironment& Get();

  MimeEnvironment(const MimeEnvironment&) = delete;
  MimeEnvironment& operator=(const MimeEnvironment&) = delete;

  // Entering a name removes every earlier entry of that name (compared
  // without case) and puts the new entry in front; a null factory only
  // removes. Lookups compare without case and take the first match.
  void RegisterCoder(std::string_view transfer_encoding, CoderFactory factory);
  void RegisterFieldCoder(std::string_view field_name, FieldCoderFactory factory);
  void RegisterMediaType(std::string_view media_type, BodyFactory factory);

  // The coder for a transfer encoding (an empty name is "7bit"); the plain
  // coder when none is entered.
  std::unique_ptr<CMimeCodeBase> CreateCoder(std::string_view transfer_encoding) const;
  // The coder for a field name; the plain field coder when none is entered.
  std::unique_ptr<CFieldCodeBase> CreateFieldCoder(std::string_view field_name) const;
  // A body for a media type (an empty one is "text"); a plain CMimeBody
  // when none is entered.
  std::unique_ptr<CMimeBody> CreateBodyPart(std::string_view media_type) const;

  // Charset for non-ASCII words of fields that have none; empty by default.
  std::string DefaultCharset;
  // Folding of long header lines; off by default.
  bool AutoFolding = false;

  // Whether a field value without a charset of its own is written as it
  // stands: no default charset, no folding, and no field coders but those
  // of start-up (which then all copy the value). Fields skip their coder
  // then.
  bool CopiesFieldValues() const {
    return DefaultCharset.empty() && !AutoFolding && !custom_field_coders_;
  }

  // Boundary state: the part counter (printed 1 to 9) and a generator of
  // numbers from 0 to 32767. Each thread has its own, so threads that
  // write messages at the same time never share it; the tables above are
  // filled once and only read afterwards.
  static int& PartCounter();
  static void SeedRandom(std::uint32_t seed);
  static int NextRandom();

  // Puts the tables, the default charset, folding and the calling thread's
  // part counter back to their state at start-up.
  void Reset();

 private:
  MimeEnvironment();

  template <typename Factory>
  struct Entry {
    std::string name;
    Factory factory;
  };
  std::vector<Entry<CoderFactory>> coders_;
  std::vector<Entry<FieldCoderFactory>> field_coders_;
  std::vector<Entry<BodyFactory>> media_types_;
  // A field coder other than the start-up ones has been entered.
  bool custom_field_coders_ = false;
};

// Comparison without case over ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix`, without case over ASCII letters.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace mime
