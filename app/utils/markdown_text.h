#pragma once

#include <QString>

// Plain text of a Markdown text, as the catalog shows summaries and descriptions: code
// fences, heading and quote marks, emphasis marks, link targets and backslash escapes go;
// link and image texts, code, and list items (bullets as "- ") stay. At most one empty line
// in a row is kept, and the result is trimmed. Unmatched marks are left as they are.
QString stripMarkdown(const QString& text);
