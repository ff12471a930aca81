// Finding the document text of a project file that does not read.

#include "casefile/UnreadableTexts.h"

#include "casefile/AreaItemNoteHelper.h"
#include "documents/DrawingDocument.h"
#include "documents/HistoryDocuments.h"
#include "documents/ProposalDocuments.h"
#include "documents/SignableDocuments.h"
#include "documents/UtilityData.h"
#include "model/FileInfo.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/Exception.h"

#include <QSet>

namespace {

// These names are stored as the objectClass of a finding and compared again by the text methods
// below, so both sides must use the same constants.
const QString kFile = QStringLiteral("TIBF_File");
const QString kArea = QStringLiteral("TIBF_Area");
const QString kItem = QStringLiteral("TIBF_AreaItem");
const QString kUtility = QStringLiteral("TIBF_Utility");

// Reads the texts of one file, keeping the first that fails (or, when `all`, every one).
class TextCheck {
public:
    using Text = rtl::Nullable<QString>;

    explicit TextCheck(bool all) : all(all) {}

    // Whether `read` raises for the object's member text (then kept as one found);
    // when every text is looked for, false after keeping it, so the search goes on.
    template <class Read>
    bool Fails(const QString& objectClass, const rtl::TGUID& id, const QString& name, const QString& member,
               const Text& text, Read read) {
        // What `read` returns is of no interest; only an exception derived from std::exception
        // counts as a failure.
        try {
            read(text);
            return false;
        } catch (const std::exception& e) {
            found.push_back(TUnreadableText{objectClass, id.ToString(), member, rtl::MessageOf(e), name});
            // The callers chain these checks with || and return at the first true. Looking for one
            // text, true ends the whole walk; looking for all of them, false lets it go on with
            // the finding kept.
            return !all;
        }
    }
    // The same for texts that many items share: each distinct text is read once.
    template <class Read>
    bool FailsOnce(QSet<QString>& read, const QString& objectClass, const rtl::TGUID& id, const QString& name,
                   const QString& member, const Text& text, Read reader) {
        // A null text and an empty one give the same value and count as one text.
        const QString value = text.ValueOrDefault();
        if (read.contains(value)) return false;
        // Noted before it is read, so a failing text is also tried once: if ten items share it,
        // only the first of them is reported, even when all are looked for.
        read.insert(value);
        return Fails(objectClass, id, name, member, text, reader);
    }

    const bool all;
    std::vector<TUnreadableText> found;
    // Histories and configurations have separate sets because the same text may read as one kind
    // of document and fail as the other.
    QSet<QString> itemHistories;
    QSet<QString> itemConfigurations;
};

template <class T>
void ReadWith(const rtl::Nullable<QString>& text) {
    // The document is built only to see whether it raises, then dropped. Null is passed on as
    // empty text.
    T::FromString(text.ValueOrDefault());
}

void ReadItemNotes(const rtl::Nullable<QString>& text) { TAreaItemNoteHelper().FromJson(text.ValueOrDefault()); }

void ReadSignableDocuments(const rtl::Nullable<QString>& text) {
    const QString value = text.ValueOrDefault();
    // Empty text means no documents and is not given to the JSON layer, so it does not count as a
    // failure.
    if (!value.isEmpty()) json::JsonToObject<TSignableDocuments>(QStringView(value));
}

void ReadMeasures(const rtl::Nullable<QString>& text) { ReadMeasuresDocument(text); }
void ReadProposals(const rtl::Nullable<QString>& text) { ReadProposalsDocument(text); }

// As the drawings screen reads them: empty text and "null" are no drawings.
void ReadDrawings(const rtl::Nullable<QString>& text) {
    const QString value = text.ValueOrDefault();
    if (!value.isEmpty()) json::JsonToObject<TDrawingDTOs>(QStringView(value));
}

// Uses the reader declared for other callers as well, so the check accepts and refuses the same
// texts as they do.
void ReadMonthlyData(const rtl::Nullable<QString>& text) { ReadUtilityMonthlyData(text.ValueOrDefault()); }

bool ItemFails(TextCheck& check, const TIBF_AreaItem* item, TFileTexts texts) {
    if (check.FailsOnce(check.itemHistories, kItem, item->ID, item->Name(), QStringLiteral("History"), item->History(),
                        ReadWith<JSONModel_AreaItemHistoryItems>))
        return true;
    // Item configurations are read only when all texts are asked for; otherwise the && ends here
    // with false and the walk continues.
    return texts == TFileTexts::All &&
           check.FailsOnce(check.itemConfigurations, kItem, item->ID, item->Name(), QStringLiteral("Configuration"),
                           item->Configuration(), ReadWith<JSONModel_AreaItemConfigItems>);
}

bool AreaFails(TextCheck& check, const TIBF_Area* area, TFileTexts texts) {
    // Area texts are read one by one without a set of those already seen, so two areas with the
    // same failing text are both reported when all are looked for.
    if (check.Fails(kArea, area->ID, area->Name(), QStringLiteral("History"), area->History(),
                    ReadWith<JSONModel_AreaHistoryItems>) ||
        check.Fails(kArea, area->ID, area->Name(), QStringLiteral("Configuration"), area->Configuration(),
                    ReadWith<JSONModel_AreaConfigItems>))
        return true;
    // Deleted items are checked as well: nothing here asks about their state, and a history must
    // be readable before it can tell.
    for (const TIBF_AreaItem* item : *area->AreaItems())
        if (item && ItemFails(check, item, texts)) return true;
    return false;
}

bool FileFails(TextCheck& check, const TIBF_File* file, TFileTexts texts) {
    const rtl::TGUID& id = file->ID;
    // Findings on the file itself carry no object name; the descriptions below speak of the file
    // as "its".
    const QString none;
    // The order of the checks decides which failure is reported when only one is wanted: the
    // file's own texts, then utilities if all texts are asked for, then each area followed by its
    // items.
    if (check.Fails(kFile, id, none, QStringLiteral("Configuration"), file->Configuration(),
                    ReadWith<JSONModel_FileConfigItems>) ||
        check.Fails(kFile, id, none, QStringLiteral("History"), file->History(), ReadWith<JSONModel_FileHistoryItems>) ||
        check.Fails(kFile, id, none, QStringLiteral("AreaItemNotes"), file->AreaItemNotes(), ReadItemNotes))
        return true;
    // The documents in this block and the utilities are skipped for the narrower request, so a
    // failure in them goes unreported there.
    if (texts == TFileTexts::All) {
        if (check.Fails(kFile, id, none, QStringLiteral("SignableDocuments"), file->SignableDocuments(),
                        ReadSignableDocuments) ||
            check.Fails(kFile, id, none, QStringLiteral("FileMeasures"), file->FileMeasures(), ReadMeasures) ||
            check.Fails(kFile, id, none, QStringLiteral("FileProposals"), file->FileProposals(), ReadProposals) ||
            check.Fails(kFile, id, none, QStringLiteral("FileDrawings"), file->FileDrawings(), ReadDrawings))
            return true;
        // "JSONDatd": the key the object graph writes the member under.
        for (const TIBF_Utility* utility : *file->Utilities())
            if (utility && check.Fails(kUtility, utility->ID, utility->Name(), QStringLiteral("JSONDatd"),
                                       utility->JSONData(), ReadMonthlyData))
                return true;
    }
    for (const TIBF_Area* area : *file->Areas())
        if (area && AreaFails(check, area, texts)) return true;
    return false;
}

}  // namespace

QString TUnreadableText::Describe() const {
    QString what = member;
    // The other member names are kept as spelled, so a file's measures are described as
    // FileMeasures but its history as history.
    if (member == u"History" || member == u"Configuration") what = member.toLower();
    if (objectClass == kFile) return what;
    const QString object = objectClass == kArea      ? QStringLiteral("area")
                           : objectClass == kItem    ? QStringLiteral("item")
                           : objectClass == kUtility ? QStringLiteral("utility")
                                                     : objectClass;
    // An item named Lamp with a failing history gives "history of item", its identifier and then
    // "[Lamp]"; without a name the brackets are left out.
    what += QStringLiteral(" of ") + object + QLatin1Char(' ') + objectID;
    if (!objectName.isEmpty()) what += QStringLiteral(" [") + objectName + QLatin1Char(']');
    return what;
}

QString TUnreadableText::CannotBeRead() const {
    // Both values go in with one arg call, so a "%2" inside an object's name is kept as text. Two
    // chained calls would replace it with the error.
    return QStringLiteral("its %1 cannot be read: %2").arg(Describe(), error);
}

QString TUnreadableText::WhatTheUserKnows() const {
    if (objectClass == kFile) {
        if (member == u"SignableDocuments") return QStringLiteral("its signed documents");
        if (member == u"FileMeasures") return QStringLiteral("its measures");
        if (member == u"FileProposals") return QStringLiteral("its proposals");
        if (member == u"FileDrawings") return QStringLiteral("its drawings");
        if (member == u"AreaItemNotes") return QStringLiteral("its item notes");
        if (member == u"History") return QStringLiteral("its history");
        if (member == u"Configuration") return QStringLiteral("its stages");
        // A member without wording of its own is shown by its name, so a newly checked text still
        // gives a sentence.
        return QStringLiteral("its ") + member;
    }
    if (objectClass == kUtility && member == u"JSONDatd")
        return QStringLiteral("the monthly figures of the utility ") + objectName;
    const QString object = objectClass == kArea   ? QStringLiteral("the area ")
                           : objectClass == kItem ? QStringLiteral("the item ")
                                                  : objectClass + QLatin1Char(' ');
    const QString text = member == u"History"         ? QStringLiteral("the history of ")
                         : member == u"Configuration" ? QStringLiteral("the stages of ")
                                                      : member + QStringLiteral(" of ");
    // The configuration of an area named Lobby reads "the stages of the area Lobby". The
    // identifier stands in only when the name is empty.
    return text + object + (objectName.isEmpty() ? objectID : objectName);
}

QString TUnreadableText::ScreensThatCannotShowIt() const {
    // Asked by class first, since a utility's member has no line of its own below and would
    // otherwise end at "Items".
    if (objectClass == kUtility) return QStringLiteral("Building Info");
    if (member == u"SignableDocuments") return QStringLiteral("Documents");
    if (member == u"FileMeasures") return QStringLiteral("Items, Proposals, Notes Summary");
    if (member == u"FileProposals") return QStringLiteral("Proposals");
    if (member == u"FileDrawings") return QStringLiteral("Drawings");
    if (member == u"AreaItemNotes") return QStringLiteral("Notes Summary");
    // Histories and configurations of the file, its areas and its items all end here, as does a
    // member not named above.
    return QStringLiteral("Items");
}

std::optional<TUnreadableText> FindUnreadableText(const TIBF_File* file, TFileTexts texts) {
    if (!file) return std::nullopt;
    TextCheck check(false);
    // The result is not needed: a failure is already in `found`, and the walk stopped right after
    // adding it.
    FileFails(check, file, texts);
    if (check.found.empty()) return std::nullopt;
    return check.found.front();
}

std::vector<TUnreadableText> FindUnreadableTexts(const TIBF_File* file) {
    if (!file) return {};
    TextCheck check(true);
    // In this mode no check returns true, so the walk reaches the last area and the findings are
    // in the order met.
    FileFails(check, file, TFileTexts::All);
    return std::move(check.found);
}

std::unique_ptr<TJSONUtilityData> ReadUtilityMonthlyData(const QString& text) {
    // No data is a valid state, told by a null result instead of an exception; callers must check
    // for it.
    if (text.isEmpty() || text == u"null") return nullptr;
    const std::unique_ptr<json::Node> document = json::Parse(text);
    // Text can be well-formed JSON and still be a list or a number. That is raised as a conversion
    // error, as opposed to being read as empty data.
    if (!document->IsObject())
        throw json::EConversionError(QStringLiteral("JSON conversion failed: TJSONUtilityData needs a JSON object"));
    // Converts the tree already parsed, so the text is parsed once.
    return json::JsonToObject<TJSONUtilityData>(*document);
}
