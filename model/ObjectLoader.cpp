#include "model/ObjectLoader.h"

#include "model/ReflectionHelpers.h"
#include "platform/rtl/MainThread.h"

namespace {

// One object of the walk and where its walk stands: the next property, and the
// list property being read item by item.
struct Frame {
    rtl::TObject* obj;
    const std::vector<const meta::PropertyInfo*>* properties;
    size_t next = 0;
    rtl::TObject* list = nullptr;
    const meta::MethodInfo* getItem = nullptr;
    int count = 0;
    int index = 0;
};

}  // namespace

TObjectLoader::TObjectLoader(rtl::TObject* entity) {
    if (entity) Walk(entity);
}

bool TObjectLoader::Visit(rtl::TObject* obj) {
    if (!obj || visited.contains(obj)) return false;
    // A graph of many objects loads while the program starts: the windows repaint.
    rtl::MainThread::Breathe();
    visited.insert(obj);
    loadedObjects.push_back(obj);
    return true;
}

// Depth first with a stack of its own, so that a long chain of references cannot
// exhaust the thread's stack.
void TObjectLoader::Walk(rtl::TObject* root) {
    std::vector<Frame> stack;
    auto enter = [&](rtl::TObject* obj) {
        if (Visit(obj)) stack.push_back(Frame{obj, &TObjectHelper::GetProperties(obj)});
    };
    enter(root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.list) {
            if (f.index < f.count) {
                const meta::TValue item = f.getItem->Invoke(f.list, {meta::TValue(int32_t(f.index++))});
                if (item.IsObject()) enter(item.AsObject());
            } else {
                f.list = nullptr;
            }
            continue;
        }
        if (f.next >= f.properties->size()) {
            stack.pop_back();
            continue;
        }
        const meta::PropertyInfo* p = (*f.properties)[f.next++];
        const meta::TypeInfo* type = p->PropertyType();
        if (!type || !p->IsReadable()) continue;
        if (TRttiTypeHelper::IsGenericTList(*type)) {
            // Reading the property loads a lazy list; its items are read through the
            // list's own Count and GetItem.
            rtl::TObject* list = p->GetValue(f.obj).AsObject();
            if (!list) continue;
            const meta::PropertyInfo* count = TObjectHelper::GetProperty(list, u"Count");
            const meta::MethodInfo* getItem = TObjectHelper::GetMethod(list, u"GetItem");
            if (!count || !getItem) continue;
            f.count = count->GetValue(list).AsInteger();
            f.index = 0;
            f.getItem = getItem;
            f.list = list;
        } else if (type->IsClass()) {
            // Reading the property loads a lazy reference.
            enter(p->GetValue(f.obj).AsObject());
        }
    }
}
