// The groups of a database matched to its contacts: the members each group
// card names, and the group names each contact card carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pim/group_directory.h"
#include "tests/pim/pim_test_support.h"

namespace {

const std::string kUnid = "6A0B0000000000000000000000";
std::string Unid(int n) {
  char tail[8];
  std::snprintf(tail, sizeof tail, "%06X", n);
  return kUnid + tail;
}

// A member as its group card names it.
std::string Card(int n) { return "card " + Unid(n); }
std::string Address(const char* name, const char* address, bool placeholder) {
  return std::string(name) + " <" + address + ">" + (placeholder ? " placeholder" : "");
}
std::vector<std::string> Described(const std::vector<pim::GroupMember>& members) {
  std::vector<std::string> texts;
  for (const pim::GroupMember& m : members)
    texts.push_back(!m.ContactUnid.empty()
                        ? "card " + m.ContactUnid
                        : Address(m.Address.DisplayName.c_str(), m.Address.Address.c_str(),
                                  m.Address.Placeholder));
  return texts;
}

class GroupDirectoryTest : public pim_testing::FixtureDatabaseTest {
 protected:
  void SetUp() override {
    FixtureDatabaseTest::SetUp();
    OpenFixture("groups.json");
    settings_.OutputLayout = app::OutputLayout::Standard;
  }
};

TEST_F(GroupDirectoryTest, MembersAreMatchedToTheContactsOfTheDatabase) {
  const pim::GroupDirectory groups = pim::GroupDirectory::Read(db_, settings_);
  struct MembersCase {
    int group;
    std::vector<std::string> members;
  };
  const MembersCase members[] = {
      // By common name, by full name as typed, by address in any letter
      // case; the others by their address, made up when they have none.
      {5,
       {Card(1), Card(2), Card(3), Address("Zed Outsider", "Zed.Outsider@Acme.invalid", true),
        Address("", "outsider@other.example", false)}},
      // One contact named twice is one member.
      {6, {Card(1), Address("Zed Outsider", "Zed.Outsider@Acme.invalid", true)}},
      {7, {}},
      {99, {}},
  };
  for (const MembersCase& c : members)
    EXPECT_EQ(Described(groups.MembersOf(Unid(c.group))), c.members) << c.group;

  struct GroupsCase {
    int contact;
    std::vector<std::string> names;
  };
  const GroupsCase names[] = {{1, {"Team", "Board"}}, {2, {"Team"}}, {3, {"Team"}}, {4, {}}};
  for (const GroupsCase& c : names)
    EXPECT_EQ(groups.GroupsOf(Unid(c.contact)), c.names) << c.contact;
}

TEST(GroupDirectory, AGroupWithoutANameGivesNoCategory) {
  pim::ContactKey ann;
  ann.Unid = "A";
  ann.Names = {"ann lee"};
  const pim::GroupDirectory groups({{"G", "", {"Ann Lee"}}}, {ann}, app::ConversionSettings{});
  EXPECT_EQ(Described(groups.MembersOf("G")), std::vector<std::string>{"card A"});
  EXPECT_TRUE(groups.GroupsOf("A").empty());
}

}  // namespace
