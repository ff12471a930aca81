#include "platform/ui/Graphics.h"

#include <cmath>

namespace ui {

TAlphaColor BlendColor(TAlphaColor from, TAlphaColor to, float amount) {
    auto channel = [amount](int a, int b) {
        // nearbyint rounds halves to even under the default rounding mode.
        return a + int(std::nearbyint(double(b - a) * double(amount)));
    };
    return MakeColor(channel(AlphaOf(from), AlphaOf(to)), channel(RedOf(from), RedOf(to)),
                     channel(GreenOf(from), GreenOf(to)), channel(BlueOf(from), BlueOf(to)));
}

QString ColorText(TAlphaColor c) {
    return QStringLiteral("#%1").arg(qulonglong(c), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace ui
