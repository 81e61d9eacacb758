// PaletteHost: reading-mode colours to QPalette roles, for every colour group.
#include "window/PaletteHost_qt.h"

#include <QGuiApplication>
#include <QPalette>

namespace Quillmere {
namespace {

// Builds a QPalette from the colours of one reading mode and installs it for the whole
// application. PaletteForMode fills the same roles in three colour groups, with Q converting each
// colour for Qt, and ApplyApplicationPalette passes the result on.
QColor Q(const Color& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

} // namespace

QPalette PaletteForMode(ReadingMode mode) {
    const ReadingModeInfo& m = GetReadingModeInfo(mode);
    // The text colour at half opacity. It is blended with the background for disabled text and
    // with the hover colour for placeholders, which stand on Base.
    const Color muted{m.textColor.r, m.textColor.g, m.textColor.b, 0.5f};
    QPalette p;
    // Roles are set group by group because one left out would keep the default palette's colour in
    // that group.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? Q(Over(muted, m.backgroundColor)) : Q(m.textColor);
        p.setColor(group, QPalette::Window, Q(m.backgroundColor));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, Q(m.hoverColor));
        p.setColor(group, QPalette::AlternateBase, Q(m.activeColor));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, Q(Over(muted, m.hoverColor)));
        p.setColor(group, QPalette::Button, Q(m.activeColor));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Q(m.textColor));
        p.setColor(group, QPalette::ToolTipBase, Q(m.backgroundColor));
        p.setColor(group, QPalette::ToolTipText, Q(m.textColor));
        p.setColor(group, QPalette::Highlight, Q(Over(m.accentColor, m.backgroundColor)));
        p.setColor(group, QPalette::HighlightedText, Q(m.textColor));
        // Links take the accent at full opacity, whatever alpha the mode gives it.
        p.setColor(group, QPalette::Link,
                   Q(Color{m.accentColor.r, m.accentColor.g, m.accentColor.b, 1}));
        p.setColor(group, QPalette::LinkVisited,
                   Q(Color{m.accentColor.r, m.accentColor.g, m.accentColor.b, 1}));
        // The bevel shades: the border colour and the fills around it.
        p.setColor(group, QPalette::Light, Q(m.hoverColor).lighter(130));
        p.setColor(group, QPalette::Midlight, Q(m.hoverColor));
        p.setColor(group, QPalette::Mid, Q(m.borderColor));
        // The factor is a percentage: darker(130) divides the colour's brightness by 1.3, as
        // lighter(130) multiplies it.
        p.setColor(group, QPalette::Dark, Q(m.borderColor).darker(130));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return p;
}

void ApplyApplicationPalette(ReadingMode mode) {
    QGuiApplication::setPalette(PaletteForMode(mode));
}

} // namespace Quillmere
