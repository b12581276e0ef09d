#pragma once

#include "utils/json.h"

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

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

// One row of a table test of a value that cannot be read: the value (JSON text, or a JSON value)
// and the exact message it fails with.
struct RefusalCase {
    RefusalCase(const char* text, const char* message) : json(Json::parse(text)), message(message) {}
    RefusalCase(Json json, const char* message) : json(std::move(json)), message(message) {}
    Json json;
    const char* message;
};

// Each row read by `read` fails with an exception of type E and exactly the row's message.
template <class E, class Read>
void expectRefusals(std::initializer_list<RefusalCase> cases, Read read) {
    for (const RefusalCase& c : cases) {
        try {
            read(c.json);
            ADD_FAILURE() << c.json.dump() << " was read";
        } catch (const E& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.json.dump();
        }
    }
}
