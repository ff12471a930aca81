// Finding the document text of a project file that does not read.

#include "casefile/UnreadableTexts.h"

#include "casefile/AreaItemNoteHelper.h"
#include "documents/HistoryDocuments.h"
#include "documents/ProposalDocuments.h"
#include "documents/SignableDocuments.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/Exception.h"

#include <QSet>

namespace {

const QString kFile = QStringLiteral("TIBF_File");
const QString kArea = QStringLiteral("TIBF_Area");
const QString kItem = QStringLiteral("TIBF_AreaItem");

// Reads the texts of one file, keeping the first that fails.
class TextCheck {
public:
    using Text = rtl::Nullable<QString>;

    // Whether `read` raises for the object's member text (then kept as the one found).
    template <class Read>
    bool Fails(const QString& objectClass, const rtl::TGUID& id, const QString& member, const Text& text, Read read) {
        try {
            read(text);
            return false;
        } catch (const std::exception& e) {
            found = TUnreadableText{objectClass, id.ToString(), member, rtl::MessageOf(e)};
            return true;
        }
    }
    // The same for texts that many items share: each distinct text is read once.
    template <class Read>
    bool FailsOnce(QSet<QString>& read, const QString& objectClass, const rtl::TGUID& id, const QString& member,
                   const Text& text, Read reader) {
        const QString value = text.ValueOrDefault();
        if (read.contains(value)) return false;
        if (Fails(objectClass, id, member, text, reader)) return true;
        read.insert(value);
        return false;
    }

    std::optional<TUnreadableText> found;
    QSet<QString> itemHistories;
    QSet<QString> itemConfigurations;
};

template <class T>
void ReadWith(const rtl::Nullable<QString>& text) {
    T::FromString(text.ValueOrDefault());
}

void ReadItemNotes(const rtl::Nullable<QString>& text) { TAreaItemNoteHelper().FromJson(text.ValueOrDefault()); }

void ReadSignableDocuments(const rtl::Nullable<QString>& text) {
    const QString value = text.ValueOrDefault();
    if (!value.isEmpty()) json::JsonToObject<TSignableDocuments>(QStringView(value));
}

void ReadMeasures(const rtl::Nullable<QString>& text) { ReadMeasuresDocument(text); }
void ReadProposals(const rtl::Nullable<QString>& text) { ReadProposalsDocument(text); }

bool ItemFails(TextCheck& check, const TIBF_AreaItem* item, TFileTexts texts) {
    if (check.FailsOnce(check.itemHistories, kItem, item->ID, QStringLiteral("History"), item->History(),
                        ReadWith<JSONModel_AreaItemHistoryItems>))
        return true;
    return texts == TFileTexts::All &&
           check.FailsOnce(check.itemConfigurations, kItem, item->ID, QStringLiteral("Configuration"),
                           item->Configuration(), ReadWith<JSONModel_AreaItemConfigItems>);
}

bool AreaFails(TextCheck& check, const TIBF_Area* area, TFileTexts texts) {
    if (check.Fails(kArea, area->ID, QStringLiteral("History"), area->History(), ReadWith<JSONModel_AreaHistoryItems>) ||
        check.Fails(kArea, area->ID, QStringLiteral("Configuration"), area->Configuration(),
                    ReadWith<JSONModel_AreaConfigItems>))
        return true;
    for (const TIBF_AreaItem* item : *area->AreaItems())
        if (item && ItemFails(check, item, texts)) return true;
    return false;
}

bool FileFails(TextCheck& check, const TIBF_File* file, TFileTexts texts) {
    const rtl::TGUID& id = file->ID;
    if (check.Fails(kFile, id, QStringLiteral("Configuration"), file->Configuration(), ReadWith<JSONModel_FileConfigItems>) ||
        check.Fails(kFile, id, QStringLiteral("History"), file->History(), ReadWith<JSONModel_FileHistoryItems>) ||
        check.Fails(kFile, id, QStringLiteral("AreaItemNotes"), file->AreaItemNotes(), ReadItemNotes))
        return true;
    if (texts == TFileTexts::All &&
        (check.Fails(kFile, id, QStringLiteral("SignableDocuments"), file->SignableDocuments(), ReadSignableDocuments) ||
         check.Fails(kFile, id, QStringLiteral("FileMeasures"), file->FileMeasures(), ReadMeasures) ||
         check.Fails(kFile, id, QStringLiteral("FileProposals"), file->FileProposals(), ReadProposals)))
        return true;
    for (const TIBF_Area* area : *file->Areas())
        if (area && AreaFails(check, area, texts)) return true;
    return false;
}

}  // namespace

QString TUnreadableText::Describe() const {
    QString what = member;
    if (member == u"History" || member == u"Configuration") what = member.toLower();
    if (objectClass == kFile) return what;
    const QString object = objectClass == kArea ? QStringLiteral("area") : objectClass == kItem ? QStringLiteral("item") : objectClass;
    return what + QStringLiteral(" of ") + object + QLatin1Char(' ') + objectID;
}

QString TUnreadableText::CannotBeRead() const {
    return QStringLiteral("its %1 cannot be read: %2").arg(Describe(), error);
}

std::optional<TUnreadableText> FindUnreadableText(const TIBF_File* file, TFileTexts texts) {
    if (!file) return std::nullopt;
    TextCheck check;
    FileFails(check, file, texts);
    return check.found;
}
