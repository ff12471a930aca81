#include "app/RttiWarmUp.h"

#include "engine/expression/ExpressionRegistration.h"
#include "platform/log/Log.h"
#include "platform/meta/Registry.h"

#include <QElapsedTimer>

int WarmUpRtti() {
    QElapsedTimer timer;
    timer.start();
    RegisterExpressionTypes();  // registers the model's and the documents' classes first
    int classes = 0;
    size_t members = 0;
    for (const meta::ClassInfo* cls : meta::Registry::Instance().Classes()) {
        members += cls->Fields().size() + cls->Properties().size() + cls->Methods().size();
        ++classes;
    }
    (void)members;
    LogFormat(ltInfo, QStringLiteral("RTTI warm-up: %d classes in %d ms"), {classes, int(timer.elapsed())});
    return classes;
}
