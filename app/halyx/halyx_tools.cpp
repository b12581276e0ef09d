/*
 * Turns pages into text and JSON and back by passing each call to the shared enum helpers, which
 * work from the table in the header.
 */
#include "halyx/halyx_tools.h"

QString HalyxToolsMapper::encode(HalyxTools tool) { return enumName(tool); }

HalyxTools HalyxToolsMapper::decode(const QString& value) { return enumFromName<HalyxTools>(value); }

HalyxTools HalyxToolsMapper::decode(const Json& value) { return decodeEnum<HalyxTools>(value); }

QString toString(HalyxTools tool) { return enumText(tool); }

void to_json(Json& json, HalyxTools tool) { json = encodeEnum(tool); }

void from_json(const Json& json, HalyxTools& tool) { tool = decodeEnum<HalyxTools>(json); }
