#include "utils/net/fix_url.h"

#include <gtest/gtest.h>

TEST(FixUrlTest, RewritesOnlyVersionFilePagesOfGitHubAndDropbox) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"GitHub file page", "https://github.com/author/mod/blob/main/data/mod.version",
         "https://raw.githubusercontent.com/author/mod/main/data/mod.version"},
        {"GitHub in other letter case", "HTTPS://GitHub.com/author/mod/blob/master/mod.VERSION",
         "HTTPS://raw.githubusercontent.com/author/mod/master/mod.VERSION"},
        {"GitHub page of another file", "https://github.com/author/mod/blob/main/readme.md",
         "https://github.com/author/mod/blob/main/readme.md"},
        {"GitHub raw address", "https://raw.githubusercontent.com/author/mod/main/mod.version",
         "https://raw.githubusercontent.com/author/mod/main/mod.version"},
        {"GitHub over plain http", "http://github.com/author/mod/blob/main/mod.version",
         "http://github.com/author/mod/blob/main/mod.version"},
        {"Dropbox shared link", "https://www.dropbox.com/s/abc123/mod.version?dl=0",
         "https://www.dropbox.com/s/abc123/mod.version?dl=1"},
        {"Dropbox without www", "https://dropbox.com/s/abc123/Mod.Version?DL=0",
         "https://dropbox.com/s/abc123/Mod.Version?dl=1"},
        {"Dropbox already direct", "https://www.dropbox.com/s/abc123/mod.version?dl=1",
         "https://www.dropbox.com/s/abc123/mod.version?dl=1"},
        {"Dropbox other file", "https://www.dropbox.com/s/abc123/mod.zip?dl=0",
         "https://www.dropbox.com/s/abc123/mod.zip?dl=0"},
        {"other host", "https://example.com/blob/mod.version?dl=0", "https://example.com/blob/mod.version?dl=0"},
        {"GitHub file page holding a Dropbox link",
         "https://github.com/a/b/blob/main/mod.version?p=https://www.dropbox.com/s/abc/m.version?dl=0",
         "https://raw.githubusercontent.com/a/b/main/mod.version?p=https://www.dropbox.com/s/abc/m.version?dl=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixUrl(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.name;
        // Callers fix addresses that were fixed before: a second pass changes nothing.
        EXPECT_EQ(fixUrl(fixUrl(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected)) << c.name;
    }
}
