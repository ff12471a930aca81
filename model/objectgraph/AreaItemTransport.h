#pragma once
// The Base64 transport of area items. An area item travels as one
// opaque text wherever a whole item is copied or kept outside the store (items
// copied between areas and files, catalogue and measure templates, items handed to
// and from scripts): the item's object-graph JSON (ObjectGraphWriter.h) as
// standard Base64 of its UTF-8 bytes, in lines of 76 characters joined by CR LF.

#include <QString>
#include <memory>

namespace rtl {
class TObject;
}
namespace json {
class Node;
}
class TIBF_AreaItem;

// The item without its links to its area, its organisation and its controlled items.
QString SerializeAreaItemToBase64(TIBF_AreaItem* item);
// Any business object with every member the object-graph writer writes.
QString SerializeToBase64(rtl::TObject* object);

class TDeSerializeStringToAreaItem {
public:
    // A new area item read from a transport text (with or without line breaks), owned
    // by the caller and not attached to the object manager; null when the text reads
    // to nothing. A text that is no Base64 of JSON gives null and the information
    // line "TDeSerializeStringToAreaItem.DeSerializeStringToAreaItem: failed to parse.
    // Likely invalid json content. Data: <decoded text>". The numbers ":NAN,",
    // ":INF," and ":-INF," that some writers produce are read as null.
    //
    // Every object the text names is made new from the text alone (nothing is
    // loaded from the store). Objects other than the item are freed and the item's
    // links to them cleared, so the item holds no reference the caller would not
    // own. Errors of the object-graph reader, and a document whose root is no area
    // item, raise (EIncompatibleJsonValueType and the reader's other errors), with
    // every object made so far freed.
    static std::unique_ptr<TIBF_AreaItem> DeSerializeStringToAreaItem(const QString& JSONString);

    // The two halves of the above: the transport text decoded and parsed (null, with
    // the information line, when it is no Base64 of JSON), and a new item read from
    // such a parsed text (which is only read).
    static std::unique_ptr<json::Node> ParseTransportText(const QString& JSONString);
    static std::unique_ptr<TIBF_AreaItem> ReadAreaItem(const json::Node& document);
};

