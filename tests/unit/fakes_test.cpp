// The fakes themselves: what a reset must forget, so that no test sees what
// an earlier one left behind.
#include <gtest/gtest.h>

#include "fakes/fake_support.h"
#include "fakes/fake_windows.h"
#include "platform/files.h"

TEST(FakesTest, ResetForgetsTheLastError) {
    fake_windows::Reset();
    fake_windows::SetLastError(platform::kErrorDirNotEmpty);
    ASSERT_EQ(platform::GetLastError(), static_cast<platform::Dword>(platform::kErrorDirNotEmpty));

    fake_windows::Reset();
    EXPECT_EQ(platform::GetLastError(), 0u);
}
