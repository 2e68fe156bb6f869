// Building registries for the registration fuzz targets from the fuzz input:
// sub-key names around the texts the program matches, and texts of arbitrary
// units.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_registry.h"
#include "fakes/fake_windows.h"
#include "platform/types.h"

namespace fuzz {

constexpr char16_t kCategory[] = u"Software\\Clients\\StartMenuInternet";

// One unit of a key name: mostly ones that make the matching interesting,
// sometimes any unit a name may hold (not the terminator, not a backslash,
// which would make a path of the name).
inline char16_t NameUnit(FuzzedDataProvider& in) {
    static const char16_t kUnits[] = {u'Q',  u'u', u'i', u'l', u'f', u'e',    u'r',    u'n',
                                      u'L',  u'F', u'x', u' ', u'.', u'_',    u'[',    u'`',
                                      u'\"', u'%', u'1', u'-', u'/', 0x00C9u, 0x00E9u, 0xD800u};
    if (in.ConsumeIntegralInRange(0, 7) != 0) return in.PickValueInArray(kUnits);
    const char16_t unit = in.ConsumeIntegral<char16_t>();
    return unit == 0 || unit == u'\\' ? u'q' : unit;
}

inline std::u16string NameUnits(FuzzedDataProvider& in, std::size_t most) {
    std::u16string units;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, most);
    for (std::size_t i = 0; i < count; ++i) units.push_back(NameUnit(in));
    return units;
}

// A client name: a core (a match text, another letter case of one, a near
// miss or nothing) between random units; sometimes padded to a length around
// nameLimit, the capacity (terminator included) of the name buffer that reads
// it, so that names one unit too long for it come up.
inline std::u16string ClientName(FuzzedDataProvider& in, std::size_t nameLimit) {
    static const char16_t* const kCores[] = {
        u"Quillfern", u"Quilfern",     u"quillfern",   u"QUILFERN",   u"Quilfer",
        u"Quilern",   u"QuillfernHTM", u"QQuillfernn", u"Quil\u00C9", u"",
    };
    std::u16string name = NameUnits(in, 3);
    name += in.PickValueInArray(kCores);
    name += NameUnits(in, 3);
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
        const std::size_t length =
            in.ConsumeIntegralInRange<std::size_t>(nameLimit - 3, nameLimit + 1);
        if (name.size() < length) {
            const std::u16string pad(length - name.size(), u'x');
            name = in.ConsumeBool() ? pad + name : name + pad;
        }
    }
    if (name.empty()) name = u"x";
    return name;
}

// Any text, terminators and backslashes included, of up to `most` units.
inline std::u16string AnyText(FuzzedDataProvider& in, std::size_t most) {
    static const char16_t kUnits[] = {u'\\', u'\\', u'\"', u'C', u':', u'a', u' ', u'%', 0};
    std::u16string text;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, most);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(in.ConsumeBool() ? in.PickValueInArray(kUnits)
                                        : in.ConsumeIntegral<char16_t>());
    }
    return text;
}

inline platform::Long AnyError(FuzzedDataProvider& in) {
    return in.PickValueInArray<platform::Long>(
        {platform::kErrorAccessDenied, platform::kErrorFileNotFound, platform::kErrorInvalidHandle,
         platform::kErrorNotEnoughMemory});
}

// A run against a registry seeded from the input: what was seeded, the
// allocation from which the fakes fail (-1: none), and both hives as they
// were before the run.
template <typename Seeded>
struct SeededRun {
    Seeded seeded;
    long failAllocationAt;
    std::vector<registry_model::DumpRow> userBefore;
    std::vector<registry_model::DumpRow> machineBefore;
};

// Empties the model and the fakes, reads the allocation to fail at (up to
// lastFailure), seeds the registry with seed(in) and only then arms the
// failure, so that the seeding itself never fails; the seeding's calls are
// forgotten.
template <typename Seed>
auto StartSeededRun(FuzzedDataProvider& in, long lastFailure, Seed seed) {
    registry_model::Reset();
    fake_windows::Reset();
    const long failAllocationAt = in.ConsumeIntegralInRange<long>(-1, lastFailure);
    auto seeded = seed(in);
    fake_windows::Get().failAllocationAt = failAllocationAt;
    SeededRun<decltype(seeded)> run{std::move(seeded), failAllocationAt,
                                    registry_model::Dump(platform::RootKey::CurrentUser),
                                    registry_model::Dump(platform::RootKey::LocalMachine)};
    registry_model::ClearCalls();
    return run;
}

}  // namespace fuzz
