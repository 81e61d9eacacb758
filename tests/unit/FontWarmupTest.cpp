// FontWarmup: the interface's fonts are laid out on a thread of its own while the UI thread
// goes on drawing text of its own, in the same fonts, at the same time; both come out whole.
#include "app/FontWarmup.h"

#include "document/Color.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "render/Geometry.h"
#include "render/TextFormat.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Quillmere;

TEST(FontWarmup, LaysTheFontsOutBesideTheUiThreadsOwnText) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        FontWarmup warmup;
        // The UI thread's text meanwhile, white on the image's black.
        DeviceContext context;
        ASSERT_EQ(context.BindOffscreen(200, 40), kOk);
        std::unique_ptr<Brush> white;
        ASSERT_EQ(context.CreateSolidColorBrush(Color{1.0f, 1.0f, 1.0f, 1.0f}, &white), kOk);
        const TextFormat format(TextFormat::Role::Text, D2DContext::InterfaceFamily(),
                                kFontWeightSemiBold, 20.0f);
        context.BeginDraw();
        context.DrawText(u"Outline", &format, RectF{0.0f, 0.0f, 200.0f, 40.0f}, white.get());
        ASSERT_EQ(context.EndDraw(), kOk);
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                lit += (context.PixelAt(x, y) & 0xFFu) > 0x80u ? 1 : 0;
        EXPECT_GT(lit, 50); // the word is there, not a blank or a box
        EXPECT_TRUE(warmup.Wait());
        EXPECT_TRUE(warmup.Wait()); // waiting again answers the same
    }
}
