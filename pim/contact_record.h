// ContactRecord: one Notes contact (a person) or contact group, filled by
// ReadContact from the fields of the document's form. The vCard writer
// reads the person fields, the group writer the group fields (ListName,
// ListDescription, ListOwner, Members, Comment).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notes/address_translation.h"
#include "notes/attachment.h"

namespace pim {

// One member of a group as its card names it: the card of a contact of the
// same database (ContactUnid), else the member's address.
struct GroupMember {
  std::string ContactUnid;
  notes::MailAddress Address;

  friend bool operator==(const GroupMember&, const GroupMember&) = default;
};

// Texts are UTF-8; multi-valued items are joined by ";". Each text field
// bears the name of the form field it is filled from; the comment names
// the other form field that feeds it, where there is one.
struct ContactRecord {
  std::string MailAddress;  // "email_1" or "MailAddress"
  std::string MiscPhone1;   // "miscPhone1" or "MiscPhone1"
  std::string MiscPhone3;   // "miscPhone3" or "MiscPhone3"
  std::string Assistant;
  std::string PhoneNumber_8;  // assistant's phone
  std::string Birthday;       // date text, "MM/DD/YYYY"
  std::string OfficeCity;
  std::string OfficeCountry;
  std::string OfficeFAXPhoneNumber;
  std::string Website;
  std::string OfficePhoneNumber;
  std::string PhoneNumber_9;
  std::string OfficeZip;
  std::string OfficeState;
  std::string OfficeStreetAddress;
  std::string CompanyName;
  std::string Department;
  std::string Title;  // name prefix
  std::string FirstName;
  std::string FullNameInput;
  std::string City;
  std::string Country;
  std::string HomeFaxPhoneNumber;
  std::string PhoneNumber;
  std::string PhoneNumber_10;
  std::string Zip;
  std::string State;
  std::string StreetAddress;
  std::string JobTitle;
  std::string Manager;
  std::string MiddleInitial;
  std::string CellPhoneNumber;
  std::string ShortName;  // nickname
  std::string Location;   // part of the work address
  std::string OtherCity;
  std::string OtherCountry;
  std::string PersPager;
  std::string OtherZip;
  std::string OtherState;
  std::string OtherStreetAddress;
  std::string PhoneNumber_6;
  std::string primaryPhoneNumber;
  std::string Spouse;
  std::string Suffix;
  std::string LastName;
  std::string SametimeLogin;  // instant-messaging address
  // "primaryAddress": "Home" 1, "Other" 3, "Business" or anything else 2;
  // 0 when the form has no such field.
  std::int32_t PrimaryAddressKind = 0;
  std::string Anniversary;  // date text, "MM/DD/YYYY"
  std::string Children;
  std::string Custom1;
  std::string Custom2;
  std::string Custom3;
  std::string Members;  // group members, joined by ";"
  std::string ListName;
  std::string ListDescription;
  std::string ListOwner;
  std::string Categories;
  std::string AltFullNameSort;
  std::string Blogsite;
  std::string MiscPhone2;  // "miscPhone2" or "MiscPhone2"
  std::string email_5;
  std::string Comment;
  std::string BodyHtml;                        // HTML of the document's rich text
  std::string AttachmentNames;                 // every attachment name followed by ", "
  std::vector<notes::Attachment> Attachments;  // fetched when the vCard is written
  std::uint8_t IsRead = 0;                     // set by the folder export: 0 for an unread entry
  // Why the reading stopped before the end (a Notes error), or "".
  std::string ReadError;
  std::string Unid;  // the document's universal ID, 32 hex digits

  // What the standard layout's cards add from the database's groups (set
  // by the folder export, see GroupDirectory): a contact's group names,
  // and a group's members.
  std::vector<std::string> GroupNames;
  std::vector<GroupMember> GroupMembers;

  friend bool operator==(const ContactRecord&, const ContactRecord&) = default;
};

// The fields a vCard writes as EMAIL lines, in the order they are written.
inline constexpr std::string ContactRecord::*kContactMailFields[] = {
    &ContactRecord::MailAddress, &ContactRecord::MiscPhone1, &ContactRecord::MiscPhone3,
    &ContactRecord::email_5, &ContactRecord::MiscPhone2};

// Empties every text and sets PrimaryAddressKind to 0; IsRead keeps its
// value.
void ResetContactRecord(ContactRecord& record);

// True when the reading took nothing of the contact or group: no field
// beyond its universal ID, its read mark, why it stopped and what the
// database's groups add (GroupNames, GroupMembers).
bool NothingRead(const ContactRecord& record);

}  // namespace pim
