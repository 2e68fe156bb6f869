// HKEY_CLASSES_ROOT: the registration writer creates its document type there
// and the removal deletes class keys there. What it writes must land in
// HKEY_LOCAL_MACHINE\Software\Classes, where the writer's second copy goes.
#include <algorithm>

#include "registry_contract.h"

namespace contract {
namespace {

const std::u16string kClass = kClassName;
const std::u16string kMachineClass = u"Software\\Classes\\" + kClass;
const std::u16string kUserClass = u"Software\\Classes\\" + kClass;

class ClassesRoot : public RegistryContract {};

TEST_F(ClassesRoot, CreatedKeysLandUnderMachineClasses) {
    {
        KeyHandle key;
        ASSERT_EQ(platform::RegCreateKeyW(Root(RootKey::ClassesRoot), kClass.c_str(), key.Out()),
                  0);
        ASSERT_EQ(platform::RegSetValueW(key.Get(), nullptr, platform::kRegSz, u"Document", 0), 0);
        ASSERT_EQ(platform::RegSetValueW(key.Get(), u"shell\\open\\command", platform::kRegSz,
                                         u"open", 0),
                  0);
    }
    EXPECT_TRUE(KeyExists(RootKey::LocalMachine, kMachineClass + u"\\shell\\open\\command"));
    EXPECT_FALSE(KeyExists(RootKey::CurrentUser, kUserClass));
    EXPECT_EQ(ReadRawValue(RootKey::LocalMachine, kMachineClass, u""),
              (RawValue{platform::kRegSz, TextBytes(u"Document")}));
    EXPECT_EQ(ReadRawValue(RootKey::LocalMachine, kMachineClass + u"\\shell\\open\\command", u""),
              (RawValue{platform::kRegSz, TextBytes(u"open")}));
}

TEST_F(ClassesRoot, MachineClassKeysShowThroughItInWrittenCase) {
    {
        KeyHandle key;
        ASSERT_EQ(platform::RegCreateKeyW(Root(RootKey::LocalMachine),
                                          (kMachineClass + u"\\DefaultIcon").c_str(), key.Out()),
                  0);
    }
    KeyHandle key;
    ASSERT_EQ(platform::RegOpenKeyExW(Root(RootKey::ClassesRoot), kClass.c_str(), 0,
                                      platform::kKeyRead, key.Out()),
              0);
    EXPECT_EQ(Enumerate(key.Get()), std::vector<std::u16string>{u"DefaultIcon"});

    KeyHandle root;
    ASSERT_EQ(
        platform::RegOpenKeyExW(Root(RootKey::ClassesRoot), u"", 0, platform::kKeyRead, root.Out()),
        0);
    const std::vector<std::u16string> classes = Enumerate(root.Get());
    EXPECT_NE(std::find(classes.begin(), classes.end(), kClass), classes.end());
}

TEST_F(ClassesRoot, DeletionThroughItRemovesMachineClassKey) {
    {
        KeyHandle key;
        ASSERT_EQ(platform::RegCreateKeyW(Root(RootKey::LocalMachine),
                                          (kMachineClass + u"\\shell").c_str(), key.Out()),
                  0);
    }
    EXPECT_EQ(platform::RegDeleteKeyW(Root(RootKey::ClassesRoot), kClass.c_str()),
              platform::kErrorAccessDenied);
    EXPECT_EQ(platform::RegDeleteKeyW(Root(RootKey::ClassesRoot), (kClass + u"\\SHELL").c_str()),
              0);
    EXPECT_EQ(platform::RegDeleteKeyW(Root(RootKey::ClassesRoot), kClass.c_str()), 0);
    EXPECT_FALSE(KeyExists(RootKey::LocalMachine, kMachineClass));
}

// Windows merges the user's own "Software\Classes" into the view; Wine, where
// these cases run, does not, and so neither does the model. The program
// reaches the user's classes only by their path under HKEY_CURRENT_USER.
TEST_F(ClassesRoot, UserClassKeysStayOutOfIt) {
    {
        KeyHandle key;
        ASSERT_EQ(
            platform::RegCreateKeyW(Root(RootKey::CurrentUser), kUserClass.c_str(), key.Out()), 0);
    }
    KeyHandle key;
    EXPECT_EQ(platform::RegOpenKeyExW(Root(RootKey::ClassesRoot), kClass.c_str(), 0,
                                      platform::kKeyRead, key.Out()),
              platform::kErrorFileNotFound);
}

}  // namespace
}  // namespace contract
