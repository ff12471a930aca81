/*
 * Registers the packages' classes, then walks the whole registry and times both steps together.
 */
#include "app/RttiWarmUp.h"

#include "documents/DocumentsRegistration.h"
#include "engine/expression/ExpressionRegistration.h"
#include "model/ModelRegistration.h"
#include "platform/log/Log.h"
#include "platform/meta/Registry.h"

#include <QElapsedTimer>

int WarmUpRtti(std::initializer_list<PackageRegistration> otherPackages) {
    QElapsedTimer timer;
    timer.start();
    RegisterModelTypes();
    RegisterDocumentsTypes();
    RegisterExpressionTypes();
    // The application's own packages are already registered when these run, in the order given. A
    // null entry is skipped.
    for (PackageRegistration registerPackage : otherPackages)
        if (registerPackage) registerPackage();
    int classes = 0;
    size_t members = 0;
    for (const meta::ClassInfo* cls : meta::Registry::Instance().Classes()) {
        // The sum is not reported; the calls matter because they read each class's member lists
        // once.
        members += cls->Fields().size() + cls->Properties().size() + cls->Methods().size();
        ++classes;
    }
    (void)members;
    LogFormat(ltInfo, QStringLiteral("RTTI warm-up: %d classes in %d ms"), {classes, int(timer.elapsed())});
    return classes;
}
