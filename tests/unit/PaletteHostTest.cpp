// PaletteHost: the toolkit's dialogs in the reading mode's colours: every role from the mode's
// interface colours, legible text on every fill, and the application palette replaced.
#include "window/PaletteHost_qt.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

using namespace Quillmere;

namespace {

float Luminance(const QColor& c) {
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return static_cast<float>(0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) +
                              0.0722 * lin(c.blueF()));
}

float Contrast(const QColor& a, const QColor& b) {
    const float la = Luminance(a) + 0.05f, lb = Luminance(b) + 0.05f;
    return la > lb ? la / lb : lb / la;
}

QColor Q(const Color& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, 1.0f);
}

} // namespace

TEST(PaletteHost, EveryRoleComesFromTheModeAndTextStaysLegible) {
    for (int m = 0; m < kReadingModeCount; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        const ReadingModeInfo& info = GetReadingModeInfo(mode);
        const QPalette p = PaletteForMode(mode);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(p.color(g, QPalette::Window), Q(info.backgroundColor)) << m;
            EXPECT_EQ(p.color(g, QPalette::WindowText), Q(info.textColor)) << m;
            EXPECT_EQ(p.color(g, QPalette::Base), Q(info.hoverColor)) << m;
            EXPECT_EQ(p.color(g, QPalette::Button), Q(info.activeColor)) << m;
            EXPECT_EQ(p.color(g, QPalette::Text), Q(info.textColor)) << m;
            // Dialog text on its window, fields and buttons reads at 4.5:1 or better, except in
            // Predator, whose dim red interface text is 4.1:1 on its own black (3.6:1 on its
            // active fill): the dialogs are as legible as the rest of its interface.
            const float least = mode == ReadingMode::Predator ? 3.5f : 4.5f;
            for (QPalette::ColorRole fill : {QPalette::Window, QPalette::Base, QPalette::Button})
                EXPECT_GE(Contrast(p.color(g, QPalette::Text), p.color(g, fill)), least)
                    << m << " fill " << fill;
        }
        EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), Q(info.textColor)) << m;
    }
    // Smart Invert: a black dialog with white text, not a bright white window.
    const QPalette night = PaletteForMode(ReadingMode::SmartInvert);
    EXPECT_LT(Luminance(night.color(QPalette::Window)), 0.01f);
    EXPECT_GT(Luminance(night.color(QPalette::WindowText)), 0.9f);
}

TEST(PaletteHost, TheApplicationPaletteFollowsTheMode) {
    const QPalette before = QGuiApplication::palette();
    ApplyApplicationPalette(ReadingMode::Campfire);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window),
              Q(GetReadingModeInfo(ReadingMode::Campfire).backgroundColor));
    ApplyApplicationPalette(ReadingMode::Original);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window),
              Q(GetReadingModeInfo(ReadingMode::Original).backgroundColor));
    QGuiApplication::setPalette(before);
}
