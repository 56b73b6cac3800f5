#include "comm/files/TTransferReasons.h"
#include "settings/TQVLanguage.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(TransferReasons, KnownOnesInTheLanguageTheRestAsTheyCame) {
    const char* app = std::getenv("QV_TEST_APPDIR");
    ASSERT_NE(app, nullptr);
    const auto russian = TQVLanguage::LoadSection(std::string(app) + "/Languages/QV_ru.lng",
                                                  QVLanguageSection::FileTransfers);
    const struct {
        const char* english;
        const char* shown; // UTF-8
    } cases[] = {
        {"the disk is full", "диск заполнен"},
        {"the peer's key has changed", "ключ собеседника изменился"},
        // A leading text keeps the figures after it.
        {"not enough free space: 300 bytes needed, 12 free",
         "недостаточно свободного места: 300 bytes needed, 12 free"},
        {"nothing moved for 30 s", "30 с ничего не передавалось"},
        // Only the whole reason counts, not a reason that begins alike.
        {"the disk is full of holes", "the disk is full of holes"},
        // What no language file knows (a TLS or system error) stays.
        {"Error in the pull function.", "Error in the pull function."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferReasons::Shown(c.english, russian), c.shown) << c.english;
    // Without a language, the English reason.
    EXPECT_EQ(TransferReasons::Shown("the disk is full", {}), "the disk is full");
    EXPECT_EQ(TransferReasons::Shown("the disk is full",
                                     TQVLanguage::Defaults(QVLanguageSection::FileTransfers)),
              "the disk is full");
}

} // namespace
