#include "utils/markdown_text.h"

#include <gtest/gtest.h>

TEST(StripMarkdown, KeepsTheTextWithoutItsMarks) {
    struct Case {
        const char* what;
        const char* markdown;
        const char* plain;
    };
    const Case cases[] = {
        {"emphasis", "**bold**, *italic*, ***both***, __strong__, _light_ and ~~struck~~",
         "bold, italic, both, strong, light and struck"},
        {"links and images", "See [the thread](https://example.com/t?topic=1 \"Forum\") and ![a hull](hull.png).",
         "See the thread and a hull."},
        {"angle-bracket links", "Mail <mailto:me@example.com> or <https://example.com/x>",
         "Mail mailto:me@example.com or https://example.com/x"},
        {"headings, closing marks too", "# Title\n## Section ##\n###### Deep", "Title\nSection\nDeep"},
        {"a trailing # goes outside headings as well", "Ask on channel #\nC# stays", "Ask on channel\nC# stays"},
        {"one quote mark per line", "> quoted\n>> nested", "quoted\n> nested"},
        {"bullets keep their indentation", "* one\n  + two\n- three", "- one\n  - two\n- three"},
        {"rules go", "above\n\n---\n\n* * *\nbelow", "above\n\nbelow"},
        {"code, fence lines go", "Use `make` or ``make all``\n```cpp\nint x;\n```", "Use make or make all\n\nint x;"},
        {"escapes", "1\\. not a list, a \\[bracket\\] and a \\_", "1. not a list, a [bracket] and a _"},
        {"underscores inside words stay", "snake_case_name and __init__x", "snake_case_name and __init__x"},
        {"unclosed marks stay", "2 * 3 = 6 and **open", "2 * 3 = 6 and **open"},
        {"at most one empty line", "a\n\n\n\n\nb", "a\n\nb"},
        {"lines of blanks are empty lines", "a\n  \n\t\n \nb", "a\n\nb"},
        {"trailing blanks and outer white space", "  \n text   \nnext\t\n ", "text\nnext"},
        {"nothing to strip", "Plain text.", "Plain text."},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripMarkdown(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.plain)) << c.what;
    }
}

TEST(StripMarkdown, ReadsACatalogDescription) {
    const QString markdown = QStringLiteral(
        "## Features ##\n"
        "\n"
        "* Adds **12 ships** and _3 factions_\n"
        "* Works with [Nexerelin](https://example.com/nex)\n"
        "\n"
        "\n"
        "\n"
        "> Requires LazyLib   \n"
        "***\n"
        "Changelog: see `CHANGELOG.md`");
    EXPECT_EQ(stripMarkdown(markdown), QStringLiteral("Features\n"
                                                      "\n"
                                                      "- Adds 12 ships and 3 factions\n"
                                                      "- Works with Nexerelin\n"
                                                      "\n"
                                                      "Requires LazyLib\n"
                                                      "\n"
                                                      "Changelog: see CHANGELOG.md"));
}
