#pragma once
// The recommended info pop-up: the new item of one recommendation (the item a
// transformation's action carries as Base64 transport text) on generated editors, the
// recommendation's notes with the saved notes and the note dialog, and Done, which
// hands the edited item, its notes and whether its content hash changed back to the
// opener. It writes nothing into the measures itself except the item's unit costs
// into the transformation's action, and of those only the ones the program's open
// hook wrote or the user changed in enabled editors; the opener stores the rest. What
// the open hook writes into the item is a change like the user's and goes back with
// it. A look (Done with nothing changed by either) hands back the item and the notes
// as they came and leaves the file's changed mark as it was. A note kept as plain text
// (from before notes named their author) names nobody; when the notes change it goes
// back as a note without author, dated with the file's modification date as the
// pop-up found it (the latest it can be from).
//
// The editors are locked (disabled) unless the item is generic (MustBeChanged), the
// current file is not read-only and the transformation's first area target is not
// read-only; a missing engine, transformation, action or target counts as not
// read-only. The lock disables the editors inside the groups; the group headers stay
// usable, so a locked item can still be read, as every group starts collapsed.
//
// A text from which no item can be read shows the frame with a short message and no
// editors; Done then only calls OnClose and leaves jsonString empty, so the opener
// writes nothing. A tap on the grey overlay is Done; there is no Cancel.
//
// A Present that fails (the editors cannot be generated: "Exception in CreateView: "
// and the generator's message) takes its overlay and frame off the host before the
// error reaches the opener.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Nullable.h"
#include "screens/frames/SubController.h"

#include <QString>
#include <functional>
#include <memory>

class JSONNotes;
class TDefaultViewController;
class TIBF_AreaItem;
class TItemNotes;
class TItemNotesPanel;
class TKelvaneButton;
class TMeasuresEngine;
class TRecommendationNotesStore;
class TransformationV1;
class TControllerListViewDisplay;
class TListViewDisplay;
class TScreenRegistry;
namespace ui {
class ComboBox;
class Label;
class Layout;
class VertScrollBox;
}  // namespace ui

struct TSubControllerRecommendedInfoDTO {
    // In: the recommended item as Base64 transport text; out: the edited item in the
    // same form (unchanged when nothing was changed; empty when no item could be
    // read: write nothing then).
    QString jsonString;
    TMeasuresEngine* measureEngine = nullptr;  // the opener's; may be null; not owned
    QString measureID;
    QString tranformationID;
    // In and out: the recommendation's notes as a JSONNotes text.
    QString note;
    // The notes come from originalNote and are not returned.
    bool isFlattened = false;
    QString originalNote;
    TIBF_AreaItem* existingItem = nullptr;  // the item the recommendation belongs to; not owned
    // Out: the item's content hash differs from the one it had when shown.
    bool isHashChanged = false;
    QString areaID;
    // No close hook and no expression evaluation in the editors.
    bool doNotEvaluateExpressions = false;
};

class TSubViewFrmRecommendedInfo : public TSubViewFrame {
public:
    explicit TSubViewFrmRecommendedInfo(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmRecommendedInfo"); }

    ui::Label* lblTitle = nullptr;
    ui::Label* lblExplanation = nullptr;
    ui::Layout* Layout2 = nullptr;
    ui::ComboBox* cbInventory = nullptr;
    TItemNotesPanel* layNotes = nullptr;
    ui::VertScrollBox* VertScrollBox1 = nullptr;
    ui::Layout* layoutGeneratedContent = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

class TSubControllerRecommendedInfo : public TSubController {
public:
    static constexpr const char* kTitleFormat = "Recommended Info for\r\n%1";
    static constexpr const char* kGenericExplanation =
        "This is a generic item and MUST be changed. It also must have a unique name.";
    static constexpr const char* kSpecificExplanation = "This Item is specific and cannot be edited (read-only)";
    static constexpr const char* kNoItemMessage = "The recommended item cannot be read, so there is nothing to edit.";
    static constexpr ui::TAlphaColor kGenericColor = 0xFFCC0000;
    static constexpr ui::TAlphaColor kSpecificColor = 0xFF009900;

    TSubControllerRecommendedInfo();
    // Frees the shown item, the notes and the frame, and clears the temporary value-list
    // overrides.
    ~TSubControllerRecommendedInfo() override;

    TSubViewFrmRecommendedInfo* Frame() const { return static_cast<TSubViewFrmRecommendedInfo*>(view); }
    void Done() override;

    // The item shown (null when none could be read).
    TIBF_AreaItem* ShownItem() const { return shownItem.get(); }
    // Whether the editors take input (the lock rule above).
    bool EditorsEnabled() const { return editorsEnabled; }
    // The recommendation's notes while shown (null when they did not read).
    JSONNotes* Notes() const { return notes.get(); }
    TItemNotes* NotesSection() const { return itemNotes.get(); }
    TDefaultViewController* GeneratedViewController() const { return generatedViewController.get(); }

    TSubControllerRecommendedInfoDTO dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    // The transformation of the DTO in its engine, or null.
    TransformationV1* Transformation() const;
    bool FirstTargetReadOnly() const;
    void ShowEditors();
    void BindNotes();
    // Detaches and frees the overlay with the frame (a Present that failed).
    void RemoveFromHost();

    // The unit costs of the item: labour, material, maintenance.
    struct TCosts {
        rtl::Nullable<double> labor;
        rtl::Nullable<double> material;
        rtl::Nullable<double> maintenance;
    };
    static TCosts CostsOf(const TIBF_AreaItem& item);

    std::unique_ptr<TDefaultViewController> generatedViewController;
    std::unique_ptr<TIBF_AreaItem> shownItem;
    QString oldHash;
    // The item and its costs as read (before the open hook), the costs the editors
    // showed (after it) and the notes as shown: Done hands back and writes only what
    // changed since.
    QString readText;
    TCosts readCosts;
    TCosts shownCosts;
    QString shownNotes;
    // The time a note without one (a plain text) is written with.
    rtl::TDateTime earlierNotesTime = 0;
    std::unique_ptr<JSONNotes> notes;
    std::unique_ptr<TRecommendationNotesStore> notesStore;
    std::unique_ptr<TItemNotes> itemNotes;
    bool editorsEnabled = false;
    bool closed = false;
};

// Lets the item list screen registered in `screens` open the recommended info pop-up
// through its recommendedInfoPresenter: the pop-up over the screen's frame, held and
// released as the screen holds its pop-ups; the request's results reach `onClosed`
// before the release. A Present that fails is reported in an error dialog and the
// pop-up released.
void AddRecommendedInfoPresenter(TScreenRegistry& screens);
// The same for one screen.
void InstallRecommendedInfoPresenter(TControllerListViewDisplay& controller, TListViewDisplay& frame);
