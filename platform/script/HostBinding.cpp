/*
 * Keeps the member table of a hand-written or generated binding together with its name index. The
 * typed Add helpers fill in a HostMember and pass it to AddMember, whose returned position is the
 * index that later calls use instead of the name.
 */
#include "platform/script/HostBinding.h"

namespace script {

QString FoldIdentifier(const QString& name) {
    QString folded = name;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        // Letters outside A to Z keep their case, so "Ä" and "ä" stay different names.
        if (u >= 'A' && u <= 'Z') c = QChar(static_cast<char16_t>(u + ('a' - 'A')));
    }
    return folded;
}

int HostClassBase::FindMember(const QString& name) const { return m_byName.value(FoldIdentifier(name), -1); }

int HostClassBase::AddMember(HostMember member) {
    const int index = static_cast<int>(m_members.size());
    // Must run before the move below empties the name. A repeated name now finds the newer member;
    // the older one stays reachable by index.
    m_byName.insert(FoldIdentifier(member.Name), index);
    m_members.push_back(std::move(member));
    return index;
}

int HostClassBase::AddMethod(const QString& name, int minArgs, int maxArgs) {
    HostMember m;
    m.Name = name;
    m.Kind = MemberKind::Method;
    m.MinArgs = minArgs;
    m.MaxArgs = maxArgs;
    return AddMember(std::move(m));
}

int HostClassBase::AddProperty(const QString& name, bool writable, int indexCount) {
    HostMember m;
    m.Name = name;
    m.Kind = MemberKind::Property;
    m.MinArgs = indexCount;
    m.MaxArgs = indexCount;
    m.Readable = true;
    m.Writable = writable;
    return AddMember(std::move(m));
}

int HostClassBase::AddClassMethod(const QString& name, int minArgs, int maxArgs, bool constructor) {
    HostMember m;
    m.Name = name;
    m.Kind = constructor ? MemberKind::Constructor : MemberKind::ClassMethod;
    m.MinArgs = minArgs;
    m.MaxArgs = maxArgs;
    return AddMember(std::move(m));
}

}  // namespace script
