#pragma once

#include "utils/json.h"

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>

// One row of a table test of a record's stored form: its JSON, written compactly, and its
// printed text (empty where the record prints none).
struct RecordTextCase {
    const char* record;
    Json json;
    QString text;
    const char* jsonText;
    const char* printed;
};

// Each row's JSON and text against the expected ones; a failure names the row's record.
inline void expectRecordTexts(std::initializer_list<RecordTextCase> cases) {
    for (const RecordTextCase& c : cases) {
        EXPECT_EQ(c.json.dump(), c.jsonText) << c.record;
        EXPECT_EQ(c.text.toStdString(), c.printed) << c.record;
    }
}
