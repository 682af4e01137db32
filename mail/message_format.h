// How the message writer spells a mail: a small value of choices (header
// forms and fields, parameter encoding, the body's line ends and quoting,
// the MBOX entry) that the output layout selects. The one writer reads
// these and nothing else of the layout, so a behaviour both layouts share
// is written once.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/conversion_settings.h"

namespace mail {

struct MessageFormat {
  // How a header text goes out: the whole text as one UTF-8 encoded word,
  // or the RFC 5322 form (addresses as lists with display names, texts as
  // words folded at blanks, encoded only outside ASCII).
  enum class HeaderForm : std::uint8_t { OneEncodedWord, Rfc5322 };
  // How a parameter (name=, filename=) goes out: in quotes as it is, or
  // in quotes when printable ASCII and else in the RFC 2231 form.
  enum class Parameters : std::uint8_t { Quoted, Rfc2231 };
  // What an attached file's or document link's part says of itself:
  // application/octet-stream with its transfer encoding first, or the
  // media type of the name's extension and a Content-Disposition.
  enum class FileParts : std::uint8_t { OctetStream, Typed };
  // How a text body goes out: as read, 8bit; or with CR LF line ends and
  // the transfer encoding it needs (quoted-printable, with the F of a
  // "From " line as "=46", where an MBOX reader would split or quote).
  enum class BodyText : std::uint8_t { AsRead, CrLfEncodedAsNeeded };
  // The MBOX entry: "From - " and the day it was written, CR LF lines; or
  // the RFC 4155 separator with the first sender's address (MAILER-DAEMON
  // when there is none) and the mail's date, LF lines.
  enum class MboxEntry : std::uint8_t { DatedNow, SenderAndDate };

  // Each choice starts as the standard layout's: RFC 5322 messages in
  // RFC 4155 MBOX files that every mail program reads.
  HeaderForm Addresses = HeaderForm::Rfc5322;
  HeaderForm Subject = HeaderForm::Rfc5322;
  // The field names of the copies.
  std::string_view CcField = "Cc";
  std::string_view BccField = "Bcc";
  // Message-ID, In-Reply-To and References, when the record has them.
  bool ThreadFields = true;
  // MIME-Version 1.0.
  bool MimeVersion = true;
  // Status and X-Mozilla-Status from the view entry's read mark.
  bool ReadMark = true;
  Parameters ParameterForm = Parameters::Rfc2231;
  // A file's or link's name given to its part as one encoded word.
  bool FileNamesAsEncodedWords = false;
  FileParts FilePartForm = FileParts::Typed;
  BodyText Body = BodyText::CrLfEncodedAsNeeded;
  // A text part for an empty body, too (else the first part is empty).
  bool TextPartForEmptyBody = true;
  // A mail kept as MIME always inside a multipart/mixed of the writer,
  // even when nothing is added to it.
  bool MixedAroundOriginal = false;
  // The "Attachments:" line of the run log for every document with files,
  // even when the mail kept as MIME carries them all.
  bool AttachmentsLineForCarriedFiles = false;
  MboxEntry Mbox = MboxEntry::SenderAndDate;
};

inline constexpr MessageFormat kStandardFormat{};

// The bytes of the original program.
inline constexpr MessageFormat kClassicFormat{
    .Addresses = MessageFormat::HeaderForm::OneEncodedWord,
    .Subject = MessageFormat::HeaderForm::OneEncodedWord,
    .CcField = "CC",
    .BccField = "BCC",
    .ThreadFields = false,
    .MimeVersion = false,
    .ReadMark = false,
    .ParameterForm = MessageFormat::Parameters::Quoted,
    .FileNamesAsEncodedWords = true,
    .FilePartForm = MessageFormat::FileParts::OctetStream,
    .Body = MessageFormat::BodyText::AsRead,
    .TextPartForEmptyBody = false,
    .MixedAroundOriginal = true,
    .AttachmentsLineForCarriedFiles = true,
    .Mbox = MessageFormat::MboxEntry::DatedNow,
};

inline const MessageFormat& FormatOf(app::OutputLayout layout) {
  return layout == app::OutputLayout::Classic ? kClassicFormat : kStandardFormat;
}

}  // namespace mail
