#pragma once
// The pop-ups of other screens' folders that the project overview opens over its frame
// (the PDF and image document pop-ups, the item info, the utility editor, the
// inspection, the file notes and photos, the material list and the assessment date).
// Each folder registers a maker for the pop-ups it builds (from its registration
// function); a kind nobody registered opens nothing, and the overview's control that
// would open it does nothing.
//
// A pop-up shows itself over the host in Present and reports through OnClose; its
// owner frees it later, never inside OnClose. Main thread only.

#include "platform/rtl/Nullable.h"
#include "platform/rtl/Object.h"
#include "platform/ui/Component.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class TIBF_File;
namespace ui {
class Control;
}

enum class TCasePopupKind {
    PDFDocument,        // a signable PDF document of the file (documentName)
    ImageDocument,      // a signable document of page images (documentName)
    ItemInfo,           // the item info of an area item (areaItemHash, areaIDs)
    UtilityEditor,      // one utility's values (utility)
    InspectionState,    // the inspection of one measure, transformation and area
    FileNotes,          // the file's text notes (title)
    FilePhotos,         // the file's photos (title)
    MaterialList,       // the material list of the file
    AssessmentDateTime, // the last stage's assessment date (assessmentDateTime)
};

// One utility's values as the utility editor takes and gives them back.
struct TUtilityPopupValues {
    QString providerName;
    QString accountNumber;
    QString fuelType;
    double annualUsage = 0;
    double annualCost = 0;
    double annualCostPeak = 0;
    double unitCost = 0;
    double unitCostPeak = 0;
    QString fuelUnit;
    // The monthly data as JSON text (the utility's JSONData; empty when it has none).
    QString jsonData;
};

// What the pop-up is given; the fields its kind reads.
struct TCasePopupRequest {
    TCasePopupKind kind = TCasePopupKind::FileNotes;
    TIBF_File* file = nullptr;
    QString title;
    QString documentName;
    // A document not yet in the file, as JSON (the image document the report page
    // sent): shown instead of looking up documentName in the file.
    QString documentJson;
    bool isNewDocument = false;
    QString areaItemHash;
    QStringList areaIDs;
    bool isAllowRecommendation = false;
    TUtilityPopupValues utility;
    bool selfSustained = false;
    QString suMeaureID;
    QString suTransID;
    QString suAreaID;
    bool isMonitorInspection = false;
    double assessmentDateTime = 0;
};

class TCasePopup : public rtl::TObject {
public:
    // Shows the pop-up over `host`.
    virtual void Present(ui::Control* host) = 0;
    // What the pop-up was given and, after it closed, what it gives back.
    TCasePopupRequest request;
    ui::TNotifyEvent OnClose;
};

// A pop-up of the shared pop-up pattern behind the case pop-up interface. `fill` gives
// the pop-up what the request holds; `closed` runs when it closes, before OnClose.
template <class Popup>
class TSubControllerCasePopup : public TCasePopup {
public:
    using Fill = void (*)(Popup& popup, const TCasePopupRequest& request);
    using Closed = void (*)(Popup& popup);

    explicit TSubControllerCasePopup(Fill fill, Closed closed = nullptr) : fill(fill), closed(closed) {}

    void Present(ui::Control* host) override {
        popup = std::make_unique<Popup>();
        if (fill) fill(*popup, request);
        popup->SetOnClose([this](rtl::TObject*) {
            if (closed) closed(*popup);
            if (OnClose) OnClose(this);
        });
        popup->Present(host);
    }

private:
    std::unique_ptr<Popup> popup;
    Fill fill;
    Closed closed;
};

using TCasePopupMaker = std::function<std::unique_ptr<TCasePopup>()>;

// Registers the maker of a kind (a later registration replaces the earlier one; an
// empty maker removes it).
void RegisterCasePopup(TCasePopupKind kind, TCasePopupMaker maker);
// A new pop-up of the kind, or null when nobody registered one.
std::unique_ptr<TCasePopup> MakeCasePopup(TCasePopupKind kind);
