#include "term/TTermFiles.h"

#include <gtest/gtest.h>

TEST(TermFiles, WordsKeepQuotedNamesWhole) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"bob /tmp/a", {"bob", "/tmp/a"}},
        {"  bob   /tmp/a  ", {"bob", "/tmp/a"}},
        {"\"Bob Smith\" \"/home/ann/Мои файлы\" b", {"Bob Smith", "/home/ann/Мои файлы", "b"}},
        {"bob \"two  spaces\"", {"bob", "two  spaces"}},
        {"bob \"\"", {"bob", ""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTermFiles::Words(c.line), c.words) << c.line;
}
