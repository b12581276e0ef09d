#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The one JSON value type of Halyx: objects keep their keys in insertion order, and
// dump(2) pretty-prints with two spaces, as every record and store writes its file.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }
