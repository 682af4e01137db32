// The groups of one database as contact programs want them: each group's
// members matched to the database's contacts, so that a group card can
// name its members' cards and each contact's card can name its groups.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/conversion_settings.h"
#include "ln/ln_database.h"
#include "pim/contact_record.h"

namespace pim {

// What the directory knows of one contact for matching group members.
struct ContactKey {
  std::string Unid;
  std::vector<std::string> Names;      // full name as typed, "First Last", "First M Last"
  std::vector<std::string> Addresses;  // every EMAIL of the card
};

// What the directory knows of one group.
struct GroupEntry {
  std::string Unid;
  std::string Name;                  // ListName, else ListDescription
  std::vector<std::string> Members;  // the "Members" values, as the document holds them
};

class GroupDirectory {
 public:
  GroupDirectory() = default;
  // Matches the members of `groups` to `contacts`. A member is a contact
  // when its Internet address (ConvertAddressEntries of the member name)
  // is one of the contact's addresses, or its display name is one of the
  // contact's names; letter case is ignored. A member that several
  // contacts match (copies of one card) is each of them. A member that is
  // no contact keeps its address (a placeholder one when it has none).
  GroupDirectory(const std::vector<GroupEntry>& groups, const std::vector<ContactKey>& contacts,
                 const app::ConversionSettings& settings);

  // Reads every "Group" and "Person" document of `database`. A document
  // that cannot be read is left out (the folder export reports it when it
  // reaches it). Never raises.
  static GroupDirectory Read(const LNDatabase& database, const app::ConversionSettings& settings);

  // The names of the groups that list the contact, in group order.
  const std::vector<std::string>& GroupsOf(const std::string& contact_unid) const;
  // The members of the group, in the document's order.
  const std::vector<GroupMember>& MembersOf(const std::string& group_unid) const;

 private:
  std::map<std::string, std::vector<std::string>> groups_of_;
  std::map<std::string, std::vector<GroupMember>> members_of_;
};

// The key of a read contact record.
ContactKey KeyOf(const ContactRecord& record);

}  // namespace pim
