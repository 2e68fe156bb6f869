// RegQueryValueW: the existing-installation lookup reads a client's open
// command with it into a zero-filled 520-byte buffer and takes only a zero
// result as a command.
#include <optional>

#include "registry_contract.h"

namespace contract {
namespace {

const std::u16string kCommand =
    u"\"C:\\Program Files\\Quillfern\\moxalo.exe\" --single-argument %1";
const std::u16string kText259(259, u'c');
const std::u16string kText260(260, u'c');

struct QueryCase {
    const char* name;
    const char16_t* valueKey;        // relative to "Client", created first; null: none
    std::optional<RawValue> stored;  // its default value
    const char16_t* subKey;          // queried, relative to the open "Client" key
    Long bufferBytes;
    Long expected;
    Long sizeAfter;
    std::u16string textAfter;  // the buffer up to its first terminator
};

const QueryCase kQueryCases[] = {
    {"CommandFits", u"shell\\open\\command", RawValue{platform::kRegSz, TextBytes(kCommand)},
     u"shell\\open\\command", 520, 0, static_cast<Long>(kCommand.size() * 2 + 2), kCommand},
    {"SubKeyInAnyCase", u"shell\\open\\command", RawValue{platform::kRegSz, TextBytes(u"cmd")},
     u"SHELL\\Open\\COMMAND", 520, 0, 8, u"cmd"},
    {"Exactly259UnitsFit", u"shell\\open\\command", RawValue{platform::kRegSz, TextBytes(kText259)},
     u"shell\\open\\command", 520, 0, 520, kText259},
    {"TwoHundredSixtyUnitsDoNotFit", u"shell\\open\\command",
     RawValue{platform::kRegSz, TextBytes(kText260)}, u"shell\\open\\command", 520,
     platform::kErrorMoreData, 522, u""},
    {"MissingSubKey", nullptr, std::nullopt, u"shell\\open\\command", 520,
     platform::kErrorFileNotFound, 520, u""},
    {"SubKeyWithoutDefaultValue", u"shell\\open\\command", std::nullopt, u"shell\\open\\command",
     520, 0, 2, u""},
    {"DwordDefaultValue", u"shell\\open\\command", RawValue{platform::kRegDword, DwordBytes(0x41)},
     u"shell\\open\\command", 520, 0, 4, u"A"},
    {"TextStoredWithoutTerminator", u"shell\\open\\command",
     RawValue{platform::kRegSz, TextBytes(u"Quil", false)}, u"shell\\open\\command", 520, 0, 8,
     u"Quil"},
    {"NullSubKeyReadsKeyItself", u"", RawValue{platform::kRegSz, TextBytes(u"Quillfern")}, nullptr,
     520, 0, 20, u"Quillfern"},
    {"EmptySubKeyReadsKeyItself", u"", RawValue{platform::kRegSz, TextBytes(u"Quillfern")}, u"",
     520, 0, 20, u"Quillfern"},
};

class QueryValue : public RegistryContract, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryValue, ReadsDefaultValueOfSubKey) {
    const QueryCase& row = GetParam();
    MakeKeys({u"Client"});
    if (row.valueKey != nullptr) {
        const std::u16string valueKey =
            *row.valueKey ? u"Client\\" + std::u16string(row.valueKey) : u"Client";
        MakeKeys({valueKey});
        if (row.stored) {
            KeyHandle key;
            ASSERT_EQ(
                platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(valueKey).c_str(), key.Out()),
                0);
            // A non-zero unit after the data keeps the registry from counting
            // a terminator in for a text given without one.
            std::vector<std::uint8_t> data = row.stored->bytes;
            data.insert(data.end(), {0xFF, 0xFF});
            ASSERT_EQ(platform::RegSetValueExW(key.Get(), nullptr, 0, row.stored->type, data.data(),
                                               static_cast<Dword>(row.stored->bytes.size())),
                      0);
        }
    }
    KeyHandle client;
    ASSERT_EQ(OpenSandboxForReading(u"Client", client), 0);

    const std::size_t guardUnits = 8;
    std::vector<char16_t> buffer(row.bufferBytes / 2 + guardUnits, 0);
    Long sizeBytes = row.bufferBytes;
    EXPECT_EQ(platform::RegQueryValueW(client.Get(), row.subKey, buffer.data(), &sizeBytes),
              row.expected);
    EXPECT_EQ(sizeBytes, row.sizeAfter);
    EXPECT_EQ(std::u16string(buffer.data()), row.textAfter);
    for (std::size_t unit = row.bufferBytes / 2; unit < buffer.size(); ++unit) {
        EXPECT_EQ(buffer[unit], 0) << "wrote past the buffer at unit " << unit;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryValue, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the buffer holds after the stored bytes: a text stored without its
// terminator gets one when the buffer has room for it, although the size
// does not count it; nothing else is written beyond the stored bytes.
struct QueryBufferCase {
    const char* name;
    Dword type;
    std::vector<std::uint8_t> stored;
    Long bufferBytes;
    std::u16string bufferAfter;  // its first units; '#' is what the caller left there
};

const QueryBufferCase kQueryBufferCases[] = {
    {"UnterminatedTextGetsTerminator", platform::kRegSz, TextBytes(u"Quil", false), 40,
     std::u16string(u"Quil\0#", 6)},
    {"UnterminatedTextWithoutRoom", platform::kRegSz, TextBytes(u"Quil", false), 8,
     std::u16string(u"Quil##", 6)},
    {"TerminatedTextUnchanged", platform::kRegSz, TextBytes(u"Quil"), 40,
     std::u16string(u"Quil\0#", 6)},
    {"DwordGetsNoTerminator", platform::kRegDword, DwordBytes(0x00420041), 40,
     std::u16string(u"AB##", 4)},
};

class QueryBuffer : public RegistryContract,
                    public ::testing::WithParamInterface<QueryBufferCase> {};

TEST_P(QueryBuffer, HoldsStoredBytes) {
    const QueryBufferCase& row = GetParam();
    MakeKeys({u"Client"});
    {
        KeyHandle client;
        ASSERT_EQ(
            platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(u"Client").c_str(), client.Out()),
            0);
        std::vector<std::uint8_t> data = row.stored;
        data.insert(data.end(), {0xFF, 0xFF});  // no terminator behind a text given without one
        ASSERT_EQ(platform::RegSetValueExW(client.Get(), nullptr, 0, row.type, data.data(),
                                           static_cast<Dword>(row.stored.size())),
                  0);
    }
    std::u16string buffer(40, u'#');
    Long sizeBytes = row.bufferBytes;
    EXPECT_EQ(platform::RegQueryValueW(Root(kSandboxRoot), InSandbox(u"Client").c_str(), &buffer[0],
                                       &sizeBytes),
              0);
    EXPECT_EQ(sizeBytes, static_cast<Long>(row.stored.size()));
    EXPECT_EQ(buffer.substr(0, row.bufferAfter.size()), row.bufferAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryBuffer, ::testing::ValuesIn(kQueryBufferCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
