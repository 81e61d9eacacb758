// TextFormat: how DrawText lays text out: font family, weight, size in physical pixels,
// horizontal and paragraph alignment and word wrapping. Created by the device context (or
// the graphics context's CreateTextFormat / CreateIconFormat), owned by the panel that made
// it, used on the UI thread. Sizes are physical pixels; the format never rescales itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Quillmere {

struct TextFormatData; // surface-private: fonts resolved for a drawing target

enum class TextAlignment : std::uint8_t { Leading, Center, Trailing };
enum class ParagraphAlignment : std::uint8_t { Near, Center, Far };
enum class WordWrapping : std::uint8_t { Wrap, NoWrap };

// Weights as OpenType numbers (300 light, 400 normal, 600 semi-bold, 700 bold).
constexpr int kFontWeightLight = 300;
constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightSemiBold = 600;
constexpr int kFontWeightBold = 700;

class TextFormat {
  public:
    // Text formats draw characters with `textFamily` and icon code points (private-use area)
    // with the icon font; icon formats lay lines out in the icon font and draw any character
    // outside the private-use area with `textFamily`.
    enum class Role : std::uint8_t { Text, Icon };

    TextFormat(Role role, std::u16string textFamily, int weight, float sizePx);
    ~TextFormat();
    TextFormat(const TextFormat&) = delete;
    TextFormat& operator=(const TextFormat&) = delete;

    Role GetRole() const { return role; }
    // The family the format was made with: the text family, or the icon font for icon formats.
    std::u16string FamilyName() const;
    const std::u16string& TextFamily() const { return textFamily; }
    int Weight() const { return weight; }
    float FontSize() const { return sizePx; }

    void SetTextAlignment(TextAlignment a) { textAlignment = a; }
    TextAlignment GetTextAlignment() const { return textAlignment; }
    void SetParagraphAlignment(ParagraphAlignment a) { paragraphAlignment = a; }
    ParagraphAlignment GetParagraphAlignment() const { return paragraphAlignment; }
    void SetWordWrapping(WordWrapping w) { wordWrapping = w; }
    WordWrapping GetWordWrapping() const { return wordWrapping; }

    // Surface-private data (the fonts resolved for the target drawn on); made on first use.
    TextFormatData& SurfaceData() const;

  private:
    Role role;
    std::u16string textFamily;
    int weight;
    float sizePx;
    TextAlignment textAlignment = TextAlignment::Leading;
    ParagraphAlignment paragraphAlignment = ParagraphAlignment::Near;
    WordWrapping wordWrapping = WordWrapping::Wrap;
    mutable std::unique_ptr<TextFormatData> surfaceData;
};

} // namespace Quillmere
