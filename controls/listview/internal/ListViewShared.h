#pragma once
// Internal to the list view: what several of its source files share (the float
// tolerance, a scoped flag and the test for the null appearance).

#include "controls/listview/ItemAppearances.h"

namespace listview::detail {

inline constexpr float Epsilon = 0.0001f;

// Sets a flag for the scope and clears it again.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
};

inline bool IsNullAppearance(const TKOItemAppearanceObjects* objects) {
    return objects && objects->ClassType()->InheritsFrom(TKONullItemObjects::StaticClass());
}

}  // namespace listview::detail
