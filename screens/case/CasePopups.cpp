/*
 * Keeps one maker per pop-up kind in a map built on first use, so registering works however early
 * it is called during program start.
 */
#include "screens/case/CasePopups.h"

namespace {
std::map<TCasePopupKind, TCasePopupMaker>& Makers() {
    static std::map<TCasePopupKind, TCasePopupMaker> makers;
    return makers;
}
}  // namespace

void RegisterCasePopup(TCasePopupKind kind, TCasePopupMaker maker) {
    if (maker) Makers()[kind] = std::move(maker);
    else Makers().erase(kind);
}

std::unique_ptr<TCasePopup> MakeCasePopup(TCasePopupKind kind) {
    const auto found = Makers().find(kind);
    return found == Makers().end() ? nullptr : found->second();
}
