#pragma once

// One release of a release list as the releases API writes it, for the tests that serve a
// release list on loopback.

#include "utils/json.h"

#include <string>

inline Json releaseListEntry(int id, const char* tag, bool prerelease = false,
                             const char* published = "2026-01-01T00:00:00Z") {
    const std::string t = tag;
    return Json{{"url", "https://api.example/r"}, {"assets_url", "https://api.example/a"},
                {"upload_url", "https://api.example/u"}, {"html_url", "https://example/" + t},
                {"id", id}, {"tag_name", t}, {"name", t}, {"draft", false}, {"prerelease", prerelease},
                {"created_at", published}, {"published_at", published}, {"assets", Json::array()}, {"body", "notes"}};
}
