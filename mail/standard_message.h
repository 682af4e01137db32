// The message of a mail or task in the standard layout: RFC 5322 header
// fields (address lists with display names, Message-ID, MIME-Version, the
// read mark), and MIME parts that every mail program takes apart alike.
#pragma once

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "mail/mail_record.h"
#include "mail/message_writer.h"

namespace mail {

// The standard-layout form of BuildMessage, with the same run-log lines
// and failures. The header: Date (when DateText parses), From, To, Cc,
// Bcc (address lists), Subject, Message-ID, In-Reply-To and References
// (when the record has them), MIME-Version 1.0, Status ("RO" read, "O"
// unread) and X-Mozilla-Status (0001 read, 0000 unread) from IsRead, and
// Content-Type multipart/mixed.
//
// The body part has CR LF line ends and goes 7bit, 8bit, or
// quoted-printable when a line begins with "From " (after any number of
// ">") or passes 998 octets; quoted-printable writes that "F" as "=46".
// Attached files and document links carry Content-Disposition attachment
// with their names (RFC 2231 when not ASCII) and a media type from the
// name's extension; pictures of an HTML body stay inline parts of a
// multipart/related.
//
// A mail kept as MIME (MimeMessage) keeps its own body: the message's
// Content- fields and parts go out unchanged after the built fields (its
// Message-ID, In-Reply-To and References are in the record already). The
// document's attached files that the message does not carry, its links and
// the item dump make it a multipart/mixed with the original body first
// (or appended to the original's parts when it is a multipart/mixed).
MessageBytes BuildStandardMessage(const MessageContent& content, const app::ConversionSettings& settings,
                                  app::LogWriter& log, bool lf_base64_lines = false);

// The transfer encoding a text body of CR LF lines needs: "7bit" for
// ASCII, "8bit" for other UTF-8, "quoted-printable" when a line begins
// with "From " or ">From " (after any number of ">": an MBOX reader would
// split the message there or add a ">") or is longer
// than 998 octets (RFC 5322 section 2.1.1).
std::string_view BodyTransferEncoding(std::string_view text);

// `text` with every line end (CR LF, LF or CR alone) made CR LF.
std::string WithCrLfLineEnds(std::string_view text);

}  // namespace mail
