// The gradient panel's bands.

#include "controls/core/uGradientPanelReglas.h"

#include <gtest/gtest.h>

TEST(ControlesGradiente, Bandas)
{
    const TRGB negro{0, 0, 0}, blanco{255, 255, 255};
    EXPECT_TRUE(BandasGradiente(100, blanco, blanco).empty());  // equal colours: a plain panel
    EXPECT_TRUE(BandasGradiente(0, negro, blanco).empty());     // no area

    // Black to white on 100 pixels: 100 bands of 1 pixel, about 2.55 levels apart, from black to white.
    auto b = BandasGradiente(100, negro, blanco);
    ASSERT_EQ(b.size(), 100u);
    EXPECT_EQ(b.front(), (TBanda{0, 1, {0, 0, 0}}));
    EXPECT_EQ(b[1].Color, (TRGB{2, 2, 2}));
    EXPECT_EQ(b[2].Color, (TRGB{5, 5, 5}));
    EXPECT_EQ(b.back(), (TBanda{99, 1, {252, 252, 252}}));

    // On 1000 pixels: bands of 4.
    b = BandasGradiente(1000, negro, blanco);
    ASSERT_EQ(b.size(), 250u);
    EXPECT_EQ(b[1], (TBanda{4, 4, {1, 1, 1}}));
    EXPECT_EQ(b.back().Desde + b.back().Largo, 1000);

    // A remainder band; the last band reaches Color2; a descending gradient starts at Color1.
    b = BandasGradiente(10, TRGB{0, 0, 0}, TRGB{3, 0, 0});
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], (TBanda{0, 4, {0, 0, 0}}));
    EXPECT_EQ(b[1], (TBanda{4, 4, {1, 0, 0}}));
    EXPECT_EQ(b[2], (TBanda{8, 2, {3, 0, 0}}));
    b = BandasGradiente(100, blanco, negro);
    EXPECT_EQ(b.front().Color, blanco);
    EXPECT_EQ(b[1].Color, (TRGB{253, 253, 253}));
}

TEST(ControlesGradiente, Franja)
{
    EXPECT_EQ(FranjaGradiente(200, 50), 100);
    EXPECT_EQ(FranjaGradiente(200, 100), 0);
    EXPECT_EQ(FranjaGradiente(200, 0), 1);  // at least one pixel below 100 %
    EXPECT_EQ(FranjaGradiente(3, 10), 1);
}
