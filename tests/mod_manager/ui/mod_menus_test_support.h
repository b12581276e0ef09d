#pragma once

// The mod manager's fixture with a shown window, for the widgets' notices and dialogs.

#include "mod_manager/mod_manager_test_support.h"
#include "mod_manager/ui/force_game_version_warning_dialog.h"

#include <QApplication>
#include <QWidget>

#include <memory>

class ModManagerWindowFixture : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
    }
    void TearDown() override {
        // A force dialog left open by a test would outlive the state it asks about.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<ForceGameVersionWarningDialog*>(widget)) delete widget;
        }
        window.reset();
        ModManagerFixture::TearDown();
    }

    std::unique_ptr<QWidget> window;
};
