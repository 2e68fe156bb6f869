// Tests that run code against the registry model and the fakes start and end
// with an empty registry and fresh fakes.
#pragma once

#include <gtest/gtest.h>

#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"

class RegistryFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        registry_model::Reset();
        fake_windows::Reset();
    }
    void TearDown() override {
        registry_model::Reset();
        fake_windows::Reset();
    }
};
