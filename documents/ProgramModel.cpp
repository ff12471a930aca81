/*
 * Copies a property validator together with its whole expression tree, so the copy owns its own
 * tree; a null source gives null.
 */
#include "documents/ProgramModel.h"

std::unique_ptr<AreaItemPropertyValidator> AreaItemPropertyValidator::Clone(const AreaItemPropertyValidator* source) {
    if (!source) return nullptr;
    auto copy = std::make_unique<AreaItemPropertyValidator>();
    copy->validateOnExisting = source->validateOnExisting;
    copy->validateOnRecommended = source->validateOnRecommended;
    copy->validator = Expression::Clone(source->validator.get());
    return copy;
}
