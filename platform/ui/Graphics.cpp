/*
 * Mixes packed ARGB colours channel by channel and picks legible text colours, with ReadableOn
 * resting on ContrastRatio and that on RelativeLuminance.
 */
#include "platform/ui/Graphics.h"

#include <algorithm>
#include <cmath>

namespace ui {

TAlphaColor BlendColor(TAlphaColor from, TAlphaColor to, float amount) {
    auto channel = [amount](int a, int b) {
        // nearbyint rounds halves to even under the default rounding mode.
        return a + int(std::nearbyint(double(b - a) * double(amount)));
    };
    // Amounts from 0 to 1 keep the channels in range; MakeColor masks to 8 bits and does not
    // clamp.
    return MakeColor(channel(AlphaOf(from), AlphaOf(to)), channel(RedOf(from), RedOf(to)),
                     channel(GreenOf(from), GreenOf(to)), channel(BlueOf(from), BlueOf(to)));
}

QString ColorText(TAlphaColor c) {
    return QStringLiteral("#%1").arg(qulonglong(c), 8, 16, QLatin1Char('0')).toUpper();
}

TAlphaColor CompositeOver(TAlphaColor top, TAlphaColor below) {
    const int a = AlphaOf(top);
    // Adding 127 turns the truncating division into rounding: t = 3, b = 0, a = 128 gives (384 +
    // 127) / 255 = 2, where plain division gives 1.
    auto channel = [a](int t, int b) { return (t * a + b * (255 - a) + 127) / 255; };
    return MakeColor(0xFF, channel(RedOf(top), RedOf(below)), channel(GreenOf(top), GreenOf(below)),
                     channel(BlueOf(top), BlueOf(below)));
}

double RelativeLuminance(TAlphaColor c) {
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(RedOf(c)) + 0.7152 * linear(GreenOf(c)) + 0.0722 * linear(BlueOf(c));
}

double ContrastRatio(TAlphaColor a, TAlphaColor b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The added 0.05 also keeps the divisor above zero when the darker colour is black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TAlphaColor ReadableOn(TAlphaColor text, TAlphaColor background, double minRatio) {
    if (ContrastRatio(text, background) >= minRatio) return text;
    // The alpha alone is already black at that opacity, and setting the low 24 bits makes it
    // white: 0x80123456 becomes 0x80000000 or 0x80FFFFFF. Black wins a tie.
    const TAlphaColor alpha = text & 0xFF000000;
    return ContrastRatio(Colors::Black, background) >= ContrastRatio(Colors::White, background) ? alpha
                                                                                                : alpha | 0x00FFFFFF;
}

}  // namespace ui
