/*
 * Builds, for one database, each group's member list and each contact's group names. Read loads
 * the "Group" documents, then the "Person" documents, turns each into a GroupEntry or a
 * ContactKey, and hands both lists to the constructor, which resolves every member against every
 * contact once; GroupsOf and MembersOf only look the results up. Names and addresses on both sides
 * are lowercased by Folded before any comparison.
 */
#include "pim/group_directory.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "pim/contact_reader.h"
#include "pim/content_lines_p.h"
#include "pim/text_p.h"

namespace pim {
namespace {

std::string Folded(std::string_view text) {
  std::string folded(text);
  // Letter case is folded byte by byte through std::tolower.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

void AddName(std::vector<std::string>& names, const std::string& name) {
  // Empty names are left out of the key.
  if (!name.empty()) names.push_back(Folded(name));
}

template <typename T>
bool Holds(const std::vector<T>& list, const T& value) {
  for (const T& item : list)
    if (item == value) return true;
  return false;
}

}  // namespace

ContactKey KeyOf(const ContactRecord& record) {
  ContactKey key;
  key.Unid = record.Unid;
  AddName(key.Names, record.FullNameInput);
  AddName(key.Names, detail::JoinedWithBlanks({record.FirstName, record.LastName}));
  AddName(key.Names,
          detail::JoinedWithBlanks({record.FirstName, record.MiddleInitial, record.LastName}));
  for (auto field : kContactMailFields)
    for (const std::string& address : detail::ListItems(record.*field))
      key.Addresses.push_back(Folded(address));
  return key;
}

GroupDirectory::GroupDirectory(const std::vector<GroupEntry>& groups,
                               const std::vector<ContactKey>& contacts,
                               const app::ConversionSettings& settings) {
  for (const GroupEntry& group : groups) {
    // operator[] creates the entry even for a group without members, so MembersOf gives an empty
    // list for it.
    std::vector<GroupMember>& members = members_of_[group.Unid];
    for (const std::string& member_name : group.Members) {
      for (notes::MailAddress& address : notes::ConvertAddressEntries("", member_name, settings)) {
        // A placeholder address is kept for output but never compared with contact addresses.
        const std::string folded_address =
            address.Placeholder ? std::string() : Folded(address.Address);
        const std::string folded_name = Folded(address.DisplayName);
        // Every contact of that name or address is the member: copies of
        // one person's card all show the group.
        std::vector<std::string> cards;
        for (const ContactKey& contact : contacts)
          if ((!folded_address.empty() && Holds(contact.Addresses, folded_address)) ||
              (!folded_name.empty() && Holds(contact.Names, folded_name)))
            cards.push_back(contact.Unid);
        // With no matching card the member keeps its converted address, added once however often
        // the group lists it.
        if (cards.empty()) {
          GroupMember member{"", std::move(address)};
          if (!Holds(members, member)) members.push_back(std::move(member));
          continue;
        }
        for (const std::string& card : cards) {
          // A contact named twice ("Ann Lee", "ann@acme.example") is one member.
          const bool listed =
              std::any_of(members.begin(), members.end(),
                          [&card](const GroupMember& other) { return other.ContactUnid == card; });
          if (listed) continue;
          members.push_back({card, address});
          // A group with neither ListName nor ListDescription still gets its members but appears
          // in no contact's group names.
          if (group.Name.empty()) continue;
          std::vector<std::string>& names = groups_of_[card];
          if (!Holds(names, group.Name)) names.push_back(group.Name);
        }
      }
    }
  }
}

GroupDirectory GroupDirectory::Read(const LNDatabase& database,
                                    const app::ConversionSettings& settings) {
  std::vector<GroupEntry> groups;
  std::vector<ContactKey> contacts;
  try {
    for (NOTEID note_id : database.GetDocumentsOfForm("Group")) {
      const ContactRecord record = ReadContact(database, note_id, settings);
      // Unid is the last value ReadContact sets, so an empty one means the document could not be
      // opened or read to the end; it is left out.
      if (record.Unid.empty()) continue;
      groups.push_back({record.Unid,
                        !record.ListName.empty() ? record.ListName : record.ListDescription,
                        detail::ListItems(record.Members)});
    }
    for (NOTEID note_id : database.GetDocumentsOfForm("Person")) {
      const ContactRecord record = ReadContact(database, note_id, settings);
      if (!record.Unid.empty()) contacts.push_back(KeyOf(record));
    }
  } catch (const std::exception&) {
    // A store that cannot be searched: the groups found so far.
  }
  return GroupDirectory(groups, contacts, settings);
}

const std::vector<std::string>& GroupDirectory::GroupsOf(const std::string& contact_unid) const {
  // A shared empty list lets callers keep a reference for an unknown ID.
  static const std::vector<std::string> kNone;
  const auto found = groups_of_.find(contact_unid);
  return found != groups_of_.end() ? found->second : kNone;
}

const std::vector<GroupMember>& GroupDirectory::MembersOf(const std::string& group_unid) const {
  static const std::vector<GroupMember> kNone;
  const auto found = members_of_.find(group_unid);
  return found != members_of_.end() ? found->second : kNone;
}

}  // namespace pim
