// RegEnumKeyExW: the order in which sub-keys are listed, how positions move
// when a key is deleted under an open enumeration, and how the name buffer's
// capacity is counted.
#include "registry_contract.h"

namespace contract {
namespace {

// Sub-keys come sorted by comparing lower-cased names, so '_' (between 'Z'
// and 'a') sorts before every letter in either case, and names that differ
// only in case follow each other.
TEST_F(RegistryContract, ListsSubKeysSortedByLowerCaseComparisonInWrittenCase) {
    MakeKeys({u"beta", u"A_B", u"Key10", u"abc", u"ABD", u"AB", u"Key2", u"Key", u"a_", u"aZ",
              u"zebra", u"\u00e9clair", u"Key1", u"_first", u"0digit"});
    EXPECT_EQ(EnumerateSandbox(u""),
              (std::vector<std::u16string>{u"0digit", u"_first", u"a_", u"A_B", u"AB", u"abc",
                                           u"ABD", u"aZ", u"beta", u"Key", u"Key1", u"Key10",
                                           u"Key2", u"zebra", u"\u00e9clair"}));
}

// The removal of earlier registrations deletes a matched client through the
// root while it holds the parent open, then reads the same position again.
TEST_F(RegistryContract, DeletionMovesLaterSubKeysDownOnePosition) {
    MakeKeys({u"Clients\\Alpha", u"Clients\\Bravo", u"Clients\\Charlie", u"Clients\\Delta"});
    KeyHandle clients;
    ASSERT_EQ(OpenSandboxForReading(u"Clients", clients), 0);

    struct Step {
        std::u16string deleted;  // before reading; empty: nothing
        Dword position;
        Long expected;
        std::u16string name;
    };
    const Step steps[] = {
        {u"", 1, 0, u"Bravo"},
        {u"Clients\\Bravo", 1, 0, u"Charlie"},
        {u"", 2, 0, u"Delta"},
        {u"Clients\\alpha", 0, 0, u"Charlie"},
        {u"", 2, platform::kErrorNoMoreItems, u""},
        {u"", 1, 0, u"Delta"},
    };
    for (const Step& step : steps) {
        if (!step.deleted.empty()) {
            ASSERT_EQ(platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(step.deleted).c_str()),
                      0);
        }
        char16_t name[100] = {};
        Dword units = 100;
        EXPECT_EQ(platform::RegEnumKeyExW(clients.Get(), step.position, name, &units),
                  step.expected)
            << "position " << step.position;
        EXPECT_EQ(std::u16string(name), step.name) << "position " << step.position;
    }
}

TEST_F(RegistryContract, NewSubKeyShowsInOpenEnumeration) {
    MakeKeys({u"Clients\\Bravo"});
    KeyHandle clients;
    ASSERT_EQ(OpenSandboxForReading(u"Clients", clients), 0);
    MakeKeys({u"Clients\\Alpha"});
    EXPECT_EQ(Enumerate(clients.Get()), (std::vector<std::u16string>{u"Alpha", u"Bravo"}));
}

// nameUnits goes in as the buffer's capacity with the terminator and comes
// back as the name's length without it.
struct NameBufferCase {
    const char* name;
    std::u16string keyName;
    Dword capacityUnits;
    Dword position;
    Long expected;
    Dword unitsAfter;
    bool nameReturned;
};

const std::u16string kName99(99, u'n');
const std::u16string kName100(100, u'n');

const NameBufferCase kNameBufferCases[] = {
    {"ShortName", u"Quilfern", 100, 0, 0, 8, true},
    {"NinetyNineUnitsFit", kName99, 100, 0, 0, 99, true},
    {"HundredUnitsDoNotFit", kName100, 100, 0, platform::kErrorMoreData, 100, false},
    {"PastTheEnd", u"Quilfern", 100, 1, platform::kErrorNoMoreItems, 100, false},
};

class EnumNameBuffer : public RegistryContract,
                       public ::testing::WithParamInterface<NameBufferCase> {};

TEST_P(EnumNameBuffer, FitsNameOrSaysWhy) {
    const NameBufferCase& row = GetParam();
    MakeKeys({row.keyName});
    KeyHandle sandbox;
    ASSERT_EQ(platform::RegOpenKeyExW(Root(kSandboxRoot), kSandboxPath, 0, platform::kKeyRead,
                                      sandbox.Out()),
              0);
    std::u16string buffer(row.capacityUnits + 1, u'#');
    Dword units = row.capacityUnits;
    EXPECT_EQ(platform::RegEnumKeyExW(sandbox.Get(), row.position, &buffer[0], &units),
              row.expected);
    EXPECT_EQ(units, row.unitsAfter);
    if (row.nameReturned) {
        EXPECT_EQ(buffer.substr(0, units + 1), row.keyName + u'\0');
    } else {
        EXPECT_EQ(buffer, std::u16string(row.capacityUnits + 1, u'#')) << "buffer changed";
    }
    EXPECT_EQ(buffer[row.capacityUnits], u'#') << "wrote past the capacity";
}

INSTANTIATE_TEST_SUITE_P(Cases, EnumNameBuffer, ::testing::ValuesIn(kNameBufferCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
