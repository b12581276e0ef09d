#pragma once

// The mod manager's fixture with a shown window, for the menus' notices and dialogs.

#include "mod_manager/mod_manager_test_support.h"

#include <QWidget>

#include <memory>

class ModManagerWindowFixture : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void TearDown() override {
        window.reset();
        ModManagerFixture::TearDown();
    }

    std::unique_ptr<QWidget> window;
};
