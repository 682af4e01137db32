// The choices a conversion job reads, taken from the application object
// once when the job starts. Readers and writers receive this value and
// nothing else of the application, so a window may change its dialogs'
// settings while a job runs without touching what the job sees.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/ole_date_time.h"
#include "sys/code_page.h"

namespace app {

// How the output files are laid out. Standard follows the mail, iCalendar
// and vCard standards so every common program reads them; Classic keeps
// the bytes of the original program, for anyone who needs identical files.
enum class OutputLayout { Standard, Classic };

// Where the mail and tasks of each folder go: files in the folder's
// directory (MBOX or EML), one Maildir++ tree per database (the folder's
// mails as files in cur/, flags in their names), or a mailbox of an IMAP
// server. Calendar entries, contacts and groups stay files either way.
enum class MailDestinationKind { Files, Maildir, Imap };

// How the folders of a database's output folder are laid out: a directory
// per folder (its mails in MboxFile.mbx), or the tree of a Thunderbird
// profile's Local Folders (each folder's mails in a file of its name, its
// subfolders under NAME.sbd/).
enum class OutputTree { Folders, Thunderbird };

// An IMAP account as imap://USER@HOST[:PORT]/[PREFIX] names it.
struct MailServerAccount {
  // imaps:// (TLS from the first byte); imap:// asks for STARTTLS, which
  // the server must offer.
  bool ImplicitTls = false;
  std::string User;
  std::string Host;
  int Port = 0;  // 0: 993 with ImplicitTls, else 143
  // The mailbox the Notes folders go under ("" for the top level), levels
  // joined by "/".
  std::string Prefix;
  // Never written to a log, a report or the output options' key.
  std::string Password;
  // An OAuth2 access token used instead of the password when not empty;
  // kept as the password is.
  std::string Token;
  // A PEM file of the CA to trust instead of the system's store.
  std::string CaFile;
};

// A CalDAV and CardDAV account as https://USER@HOST[:PORT]/[PATH] names
// it: the calendar entries and the cards go to its server instead of
// files.
struct DavServerAccount {
  // The server's address without the user, where discovery starts
  // ("https://cloud.example.com/remote.php/dav"); "" for no server.
  std::string Url;
  std::string User;
  // Never written to a log, a report or the output options' key.
  std::string Password;
  // An OAuth2 access token used instead of the password when not empty;
  // kept as the password is.
  std::string Token;
  // A PEM file of the CA to trust instead of the system's store.
  std::string CaFile;
};

struct ConversionSettings {
  // Only documents created in one of these ranges are written; none means
  // every document.
  std::vector<DateRange> DateRanges;

  // Notes names to addresses: off, by SMTP pattern, or by the CSV map.
  std::uint8_t TranslateAddresses = 0;
  std::uint8_t UseSmtpPattern = 0;
  std::int32_t SmtpPatternIndex = 0;
  std::string SmtpDomain;
  std::uint8_t UseCsvAddressMap = 0;
  std::map<std::string, std::string> CsvAddressMap;

  // System folders renamed in the output, when enabled.
  std::uint8_t FolderMappingEnabled = 0;
  std::map<std::string, std::string> FolderNameMap;

  std::int32_t ExportAllView = 1;
  std::int32_t RemoveEncryption = 0;
  std::int32_t SaveDocLink = 0;
  std::int32_t SaveInternetHeader = 0;

  // 1: mail and tasks into the folder's MBOX file; 0: one .eml file each.
  std::uint8_t MboxMode = 1;

  // The layout of MBOX, EML, iCalendar and vCard files.
  app::OutputLayout OutputLayout = app::OutputLayout::Standard;

  // Where mail and tasks go instead of the folder's directory (see
  // MailDestinationKind), and the account of an IMAP server.
  MailDestinationKind MailDestination = MailDestinationKind::Files;
  MailServerAccount MailServer;

  // Where calendar entries, contacts and groups (as group cards) go
  // instead of files: a CalDAV and CardDAV server, when its Url is set.
  DavServerAccount DavServer;

  // The folder tree of the files (standard layout, MBOX only).
  OutputTree Tree = OutputTree::Folders;

  // The vCard version of the standard layout's contact and group cards:
  // 3 (RFC 2426, the default) or 4 (RFC 6350).
  std::uint8_t VcardVersion = 3;

  // Each folder's calendar entries as one iCalendar file and its cards as
  // one vCard file, each UID once (standard layout); otherwise one file
  // per entry.
  bool CombineFiles = false;

  // The ANSI code page of calendar and contact values, NDL files and the
  // MBOX separator date.
  sys::CodePage AnsiCodePage{sys::CodePage::kDefaultName};

  // A run over all files skips a database whose output folder holds the
  // finished-marker of the same database converted with the same output
  // options (the command line's --resume). Not an output option itself.
  bool SkipFinishedDatabases = false;
};

}  // namespace app
