#include "comm/present/ReadableColour.h"

#include <gtest/gtest.h>

namespace {

using namespace ReadableColour;

const TRgb White{255, 255, 255}, Black{0, 0, 0};
const TRgb LightWindow{239, 239, 239}, DarkBase{42, 42, 42}, DarkWindow{53, 53, 53};
// The chat colours (navy, teal, green, red) and the counter's blue.
const TRgb Meanings[] = {{0, 0, 128}, {0, 128, 128}, {0, 128, 0}, {255, 0, 0}, {0, 0, 255}};

TEST(ReadableColour, ContrastMatchesTheKnownFigures) {
    EXPECT_NEAR(Contrast(Black, White), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(White, White), 1.0, 1e-9);
    EXPECT_NEAR(Contrast({255, 0, 0}, White), 4.0, 0.01);
}

TEST(ReadableColour, EveryMeaningReadsOnDarkPalettes) {
    for (const TRgb background : {DarkBase, DarkWindow})
        for (const TRgb colour : Meanings) {
            const TRgb shown = On(colour, background);
            EXPECT_GE(Contrast(shown, background), TextContrast)
                << int(colour.R) << "," << int(colour.G) << "," << int(colour.B) << " on "
                << int(background.R);
            // The hue stays: the strongest channel of the meaning stays strongest.
            const auto top = [](TRgb c) { return c.B >= c.G && c.B >= c.R ? 2 : c.G >= c.R; };
            if (!(colour == TRgb{0, 128, 128}))
                EXPECT_EQ(top(shown), top(colour)) << int(background.R);
        }
}

TEST(ReadableColour, LightPalettesShowTheColoursAsDesigned) {
    // Pure red on white (4:1) and the meter's loudest orange on a light grey
    // window (2.7:1) read: they keep their exact values.
    const TRgb meterTop{255, 90, 0};
    for (const TRgb background : {White, LightWindow}) {
        for (const TRgb colour : Meanings)
            EXPECT_EQ(On(colour, background), colour)
                << int(colour.R) << " on " << int(background.R);
        EXPECT_EQ(On(meterTop, background, GraphicContrast), meterTop);
    }
    // A colour lost in a light background is still shaded.
    const TRgb pale{250, 250, 230};
    EXPECT_GE(Contrast(On(pale, White), White), TextContrast);
}

TEST(ReadableColour, ColoursThatAlreadyReadStayAsTheyAre) {
    EXPECT_EQ(On({0, 0, 128}, White), (TRgb{0, 0, 128}));
    EXPECT_EQ(On({0, 128, 0}, White), (TRgb{0, 128, 0}));
    EXPECT_EQ(On(White, DarkBase), White);
    // Navy on a dark base turns lighter, never darker.
    const TRgb navy = On({0, 0, 128}, DarkBase);
    EXPECT_GT(Luminance(navy), Luminance({0, 0, 128}));
    // A middle grey background gets the side that reads best.
    EXPECT_GE(Contrast(On({128, 128, 128}, {128, 128, 128}, GraphicContrast), {128, 128, 128}),
              GraphicContrast);
}

} // namespace
