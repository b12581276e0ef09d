#pragma once

#include "support/test_support.h"
#include "utils/state/provider_container.h"

#include <memory>

// A test of stores kept in its own configuration folder ("config" in the test's folder), with
// the container they live in. When it ends, the packing of the backup a first load starts has
// ended and the container goes before the folder; a test that changed a store waits for that
// store's writes in its own TearDown first.
class ConfigFolderTest : public TempFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

