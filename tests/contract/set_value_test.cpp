// RegSetValueW and RegSetValueExW: where the value lands and which bytes are
// stored. The registration writer relies on RegSetValueW creating the sub-key
// and on the stored byte lengths of its tables.
#include <algorithm>

#include "registry_contract.h"

namespace contract {
namespace {

struct SetDefaultCase {
    const char* name;
    const char16_t* subKey;  // relative to the open "Type" key
    Dword type;
    std::u16string text;
    Dword lengthBytes;  // what the caller says; ignored for REG_SZ
    Long expected;
    std::u16string keyWithValue;  // sandbox-relative; empty: no value written
};

const SetDefaultCase kSetDefaultCases[] = {
    {"OwnValueWithNullSubKey", nullptr, platform::kRegSz, u"QuillfernHTML Document", 46, 0,
     u"Type"},
    {"OwnValueWithEmptySubKey", u"", platform::kRegSz, u"doc", 8, 0, u"Type"},
    {"CreatesSubKey", u"DefaultIcon", platform::kRegSz, u"C:\\Q\\moxalo.exe,0", 36, 0,
     u"Type\\DefaultIcon"},
    {"CreatesMissingParents", u"shell\\open\\command", platform::kRegSz, u"\"C:\\Q\\m.exe\" %1", 34,
     0, u"Type\\shell\\open\\command"},
    {"LengthZeroStillStoresText", u"Zero", platform::kRegSz, u"text", 0, 0, u"Type\\Zero"},
    {"LengthTooShortStillStoresText", u"Short", platform::kRegSz, u"longer text", 2, 0,
     u"Type\\Short"},
    {"LengthTooLongStoresOnlyText", u"Long", platform::kRegSz, u"abc", 400, 0, u"Type\\Long"},
    {"EmptyText", u"Empty", platform::kRegSz, u"", 0, 0, u"Type\\Empty"},
    {"OtherTypeRefused", u"Refused", platform::kRegDword, u"1", 4, platform::kErrorInvalidParameter,
     u""},
};

class SetDefaultValue : public RegistryContract,
                        public ::testing::WithParamInterface<SetDefaultCase> {};

TEST_P(SetDefaultValue, StoresTextUpToItsTerminator) {
    const SetDefaultCase& row = GetParam();
    MakeKeys({u"Type"});
    KeyHandle key;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(u"Type").c_str(), key.Out()), 0);
    EXPECT_EQ(
        platform::RegSetValueW(key.Get(), row.subKey, row.type, row.text.c_str(), row.lengthBytes),
        row.expected);
    if (row.keyWithValue.empty()) {
        EXPECT_EQ(SandboxTree(), std::vector<std::u16string>{u"Type"});
        EXPECT_EQ(ReadRawValue(kSandboxRoot, InSandbox(u"Type"), u""), std::nullopt);
    } else {
        EXPECT_EQ(ReadRawValue(kSandboxRoot, InSandbox(row.keyWithValue), u""),
                  (RawValue{platform::kRegSz, TextBytes(row.text)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetDefaultValue, ::testing::ValuesIn(kSetDefaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryContract, SetDefaultValueReplacesEarlierText) {
    MakeKeys({u"Type"});
    for (const char16_t* text : {u"a much longer first text", u"short"}) {
        ASSERT_EQ(platform::RegSetValueW(Root(kSandboxRoot), InSandbox(u"Type").c_str(),
                                         platform::kRegSz, text, 0),
                  0);
    }
    EXPECT_EQ(ReadRawValue(kSandboxRoot, InSandbox(u"Type"), u""),
              (RawValue{platform::kRegSz, TextBytes(u"short")}));
}

struct SetNamedCase {
    const char* name;
    Dword type;
    std::vector<std::uint8_t> data;  // what the caller's buffer holds
    Dword sizeBytes;                 // what the caller passes
    std::vector<std::uint8_t> stored;
};

// The writer always counts the terminator in. A text size that leaves it
// out, with the terminator right after it in the caller's buffer, is stored
// with the terminator anyway.
const SetNamedCase kSetNamedCases[] = {
    {"TextWithTerminator", platform::kRegSz, TextBytes(u"Quillfern"), 20, TextBytes(u"Quillfern")},
    {"TextCutShort", platform::kRegSz, TextBytes(u"Quillfern"), 8,
     TextBytes(u"Quil", /*terminated=*/false)},
    {"TextOneUnitShortGetsItsTerminator", platform::kRegSz, TextBytes(u"Quillfern"), 18,
     TextBytes(u"Quillfern")},
    {"InnerTerminatorKept", platform::kRegSz, TextBytes(std::u16string(u"ab\0cd", 5)), 12,
     TextBytes(std::u16string(u"ab\0cd", 5))},
    {"InnerTerminatorKeptAndFinalOneAdded", platform::kRegSz,
     TextBytes(std::u16string(u"ab\0cd", 5)), 10, TextBytes(std::u16string(u"ab\0cd", 5))},
    {"EmptyData", platform::kRegSz, TextBytes(u"x"), 0, {}},
    {"Dword", platform::kRegDword, DwordBytes(250000), 4, DwordBytes(250000)},
    {"BinaryOddLength", 3, {1, 2, 3, 4}, 3, {1, 2, 3}},
};

class SetNamedValue : public RegistryContract,
                      public ::testing::WithParamInterface<SetNamedCase> {};

TEST_P(SetNamedValue, StoresTheGivenBytes) {
    const SetNamedCase& row = GetParam();
    MakeKeys({u"Values"});
    KeyHandle key;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(u"Values").c_str(), key.Out()),
              0);
    EXPECT_EQ(
        platform::RegSetValueExW(key.Get(), u"Name", 0, row.type, row.data.data(), row.sizeBytes),
        0);
    EXPECT_EQ(ReadRawValue(kSandboxRoot, InSandbox(u"Values"), u"Name"),
              (RawValue{row.type, row.stored}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetNamedValue, ::testing::ValuesIn(kSetNamedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Value names compare without regard to case: a second write in another case
// replaces the value, and the name keeps the case it was first written in.
TEST_F(RegistryContract, NamedValueReplacedInAnyCaseKeepsFirstCase) {
    MakeKeys({u"Values"});
    KeyHandle key;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(u"Values").c_str(), key.Out()),
              0);
    const std::vector<std::uint8_t> text = TextBytes(u"text");
    const Dword number = 7;
    ASSERT_EQ(platform::RegSetValueExW(key.Get(), u"IconsVisible", 0, platform::kRegSz, text.data(),
                                       static_cast<Dword>(text.size())),
              0);
    ASSERT_EQ(platform::RegSetValueExW(key.Get(), u"ICONSvisible", 0, platform::kRegDword, &number,
                                       sizeof number),
              0);
    ASSERT_EQ(platform::RegSetValueExW(key.Get(), u"Another", 0, platform::kRegDword, &number,
                                       sizeof number),
              0);
    std::vector<std::u16string> names = ValueNames(kSandboxRoot, InSandbox(u"Values"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Another", u"IconsVisible"}));
    EXPECT_EQ(ReadRawValue(kSandboxRoot, InSandbox(u"Values"), u"iconsvisible"),
              (RawValue{platform::kRegDword, DwordBytes(7)}));
}

}  // namespace
}  // namespace contract
