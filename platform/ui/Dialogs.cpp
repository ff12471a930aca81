/*
 * Requests made through the Dialogs functions go to one current service, unless a quiet scope is
 * open; then the text is logged and the handler dropped. FormDialogs queues its requests and
 * builds the front one as controls over the form. When a button or key calls Close, it hides the
 * layer and queues a turn that frees it, runs the handler and shows the next. RecordingDialogs
 * pairs requests with scripted answers instead. The service pointer and the quiet counter are
 * globals shared with the scope classes.
 */
#include "platform/ui/Dialogs.h"

#include "platform/log/Log.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Shapes.h"

#include <cmath>
#include <memory>

namespace ui {

// Maps a single button, not a set: a combined value such as 3 (mbYes | mbNo) matches no case and
// gives mrNone.
TModalResult ModalResultOf(MsgDlgBtn button) {
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    }
    return mrNone;
}

namespace {

// Without a service: the text goes to the log and the default button answers.
class LoggingDialogs : public IDialogService {
public:
    void ShowMessage(const QString& text, TDialogCloseProc onClose) override {
        MessageDialog(text, MsgDlgType::Information, mbOK, mbOK, std::move(onClose));
    }
    void MessageDialog(const QString& text, MsgDlgType, MsgDlgButtons, MsgDlgBtn defaultButton, TDialogCloseProc onClose) override {
        LogMessage(ltInfo, QStringLiteral("Dialog without a window: ") + text);
        const TModalResult result = ModalResultOf(defaultButton);
        rtl::MainThread::ForceQueue([onClose = std::move(onClose), result] {
            if (onClose) onClose(result);
        });
    }
};

IDialogService* g_service = nullptr;
// A counter and not a flag, so that leaving an inner scope (2 to 1) keeps dialogs quiet until the
// outer one ends.
int g_quietDepth = 0;

// True tells the caller to return at once; its onClose is then destroyed without being run.
bool AskedQuietly(const QString& text) {
    if (g_quietDepth == 0) return false;
    LogMessage(ltInfo, QStringLiteral("Dialog not asked, the program ends: ") + text);
    return true;
}

IDialogService& DefaultService() {
    static LoggingDialogs service;
    return service;
}

}  // namespace

namespace Dialogs {
IDialogService& Service() { return g_service ? *g_service : DefaultService(); }
void SetService(IDialogService* service) { g_service = service; }
void ShowMessage(const QString& text, TDialogCloseProc onClose) {
    if (AskedQuietly(text)) return;
    Service().ShowMessage(text, std::move(onClose));
}
void MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton, TDialogCloseProc onClose) {
    if (AskedQuietly(text)) return;
    Service().MessageDialog(text, type, buttons, defaultButton, std::move(onClose));
}
}  // namespace Dialogs

QuietDialogsScope::QuietDialogsScope() { ++g_quietDepth; }
QuietDialogsScope::~QuietDialogsScope() { --g_quietDepth; }
bool QuietDialogsScope::Active() { return g_quietDepth > 0; }

// Each scope puts back the pointer it found, so scopes have to end in the reverse order of their
// creation.
DialogServiceScope::DialogServiceScope(IDialogService& service) : m_previous(g_service) { g_service = &service; }
DialogServiceScope::~DialogServiceScope() { g_service = m_previous; }

// --- FormDialogs

namespace {

constexpr float kBoxWidth = 300;
constexpr float kTextMargin = 20;
constexpr float kButtonHeight = 44;
constexpr TAlphaColor kButtonColor = 0xFF007AFF;

const std::pair<MsgDlgBtn, const char*> kButtons[] = {{mbNo, "No"}, {mbCancel, "Cancel"}, {mbYes, "Yes"}, {mbOK, "OK"}};

}  // namespace

FormDialogs::FormDialogs(Form& form) : m_form(form) {}

// Frees the closed layers still waiting for their turn and the one on screen. A turn still queued
// then finds its token expired and touches nothing.
FormDialogs::~FormDialogs() {
    for (Control* c : m_retired) delete c;
    delete m_overlay;
}

void FormDialogs::ShowMessage(const QString& text, TDialogCloseProc onClose) {
    MessageDialog(text, MsgDlgType::Information, mbOK, mbOK, std::move(onClose));
}

void FormDialogs::MessageDialog(const QString& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton,
                                TDialogCloseProc onClose) {
    // A set without a known button becomes OK, since ShowNext divides the box width by the number
    // of buttons.
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0) buttons = mbOK;
    m_waiting.push_back({text, type, buttons, defaultButton, std::move(onClose)});
    ShowNext();
}

// Does nothing while a layer is up, so it can be called after each push and each close; requests
// are shown in the order they came.
void FormDialogs::ShowNext() {
    if (m_overlay || m_waiting.empty()) return;
    // Kept in a member because the key handler and Close read the request after it has left the
    // queue.
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();

    auto* overlay = new Rectangle(&m_form);
    overlay->SetName(QStringLiteral("dialogoverlay"));
    overlay->SetFillColor(0x80000000);
    overlay->SetStrokeKind(BrushKind::None);
    overlay->SetAlign(AlignLayout::Contents);
    overlay->SetCanFocus(true);

    auto* box = new Rectangle(overlay);
    box->SetFillColor(Colors::White);
    box->SetStrokeKind(BrushKind::None);
    box->SetXRadius(10);
    box->SetYRadius(10);

    auto* text = new Text(overlay);
    text->SetName(QStringLiteral("dialogtext"));
    text->SetFont({QString(), 15, 0});
    text->SetColor(Colors::Black);
    text->SetText(m_current.text);
    text->SetHitTest(false);
    // The height is measured with the font and wrap width the text gets, 300 - 2 * 20 = 260. A
    // measured 36.2 rounds up to 37, so the button row starts at 20 + 37 + 20 = 77 and the box is
    // 77 + 44 = 121 high.
    TextLayout measure;
    measure.SetFont(text->Font());
    measure.SetWordWrap(true);
    measure.SetMaxSize({kBoxWidth - 2 * kTextMargin, TextLayout::MaxLayoutSize});
    measure.SetText(m_current.text);
    const float textHeight = std::ceil(std::max(measure.TextHeight(), 18.f));
    text->SetBounds(kTextMargin, kTextMargin, kBoxWidth - 2 * kTextMargin, textHeight);
    text->SetParent(box);

    const float rowTop = kTextMargin + textHeight + kTextMargin;
    box->SetSize(kBoxWidth, rowTop + kButtonHeight);
    box->SetAlign(AlignLayout::Center);
    box->SetParent(overlay);

    auto* line = new Rectangle(overlay);
    line->SetFillColor(0xFFDBDBDB);
    line->SetStrokeKind(BrushKind::None);
    line->SetHitTest(false);
    line->SetBounds(0, rowTop, kBoxWidth, 1);
    line->SetParent(box);

    std::vector<MsgDlgBtn> shown;
    for (const auto& [button, caption] : kButtons)
        if (m_current.buttons & button) shown.push_back(button);
    const float w = kBoxWidth / float(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const MsgDlgBtn button = shown[i];
        auto* b = new Text(overlay);
        b->SetName(QStringLiteral("dialogbutton"));
        for (const auto& [k, caption] : kButtons)
            if (k == button) b->SetText(QLatin1String(caption));
        b->SetFont({QString(), 17, button == m_current.defaultButton ? FontStyles(FontBold) : FontStyles(0)});
        b->SetColor(kButtonColor);
        b->SetWordWrap(false);
        b->SetBounds(w * float(i), rowTop + 1, w, kButtonHeight - 1);
        b->OnClick = [this, button](rtl::TObject*) { Close(ModalResultOf(button)); };
        b->SetParent(box);
    }

    overlay->OnKeyDown = [this](rtl::TObject*, int& key, QChar& ch, ShiftState) {
        if (key == vk::Return) {
            Close(ModalResultOf(m_current.defaultButton));
        } else if (key == vk::Escape) {
            const MsgDlgButtons b = m_current.buttons;
            // With Yes as the only button Escape gives mrNone, which Close ignores, so the dialog
            // stays. The key is cleared all the same.
            Close((b & mbCancel) ? mrCancel : (b & mbNo) ? mrNo : (b == mbOK) ? mrOk : mrNone);
        } else {
            return;
        }
        key = 0;
        ch = QChar();
    };
    m_overlay = overlay;
    overlay->SetParent(&m_form);
    overlay->SetFocus();
}

void FormDialogs::Close(TModalResult result) {
    // After a close there is no layer, so a repeated call before another dialog shows does
    // nothing.
    if (!m_overlay || result == mrNone) return;
    Control* overlay = m_overlay;
    m_overlay = nullptr;
    overlay->SetVisible(false);
    m_retired.push_back(overlay);
    // The close handler runs in a later turn; the layer is freed there, outside the
    // click or key handler that closed it.
    rtl::MainThread::ForceQueue([this, token = std::weak_ptr<int>(m_alive), proc = m_current.onClose, result] {
        if (token.expired()) return;
        for (Control* c : m_retired) delete c;
        m_retired.clear();
        // The turn runs its own copy of the handler, because a dialog asked since Close may
        // already have replaced m_current.
        if (proc) proc(result);
        ShowNext();
    });
}

// --- RecordingDialogs

void RecordingDialogs::ShowMessage(const QString& text, TDialogCloseProc onClose) {
    MessageDialog(text, MsgDlgType::Information, mbOK, mbOK, std::move(onClose));
}

void RecordingDialogs::MessageDialog(const QString& text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton,
                                     TDialogCloseProc onClose) {
    m_records.push_back({text, type, buttons, defaultButton, mrNone});
    // An index stays valid when later dialogs make the vector grow, where a reference to the
    // record might not.
    const size_t index = m_records.size() - 1;
    // The script comes first, even for a plain OK message: after Script({mrNo}) a ShowMessage is
    // answered mrNo and uses that entry up.
    if (!m_script.empty()) {
        const TModalResult answer = m_script.front();
        m_script.pop_front();
        Deliver(index, answer, std::move(onClose));
    } else if (buttons == mbOK) {
        Deliver(index, mrOk, std::move(onClose));
    } else {
        m_pending.emplace_back(index, std::move(onClose));
    }
}

void RecordingDialogs::AnswerPending(TModalResult result) {
    if (m_pending.empty()) return;
    auto [index, onClose] = std::move(m_pending.front());
    m_pending.pop_front();
    Deliver(index, result, std::move(onClose));
}

// The record holds the answer at once, while the handler waits for the queued turn, so Records()
// can show an answer whose effect is still to come.
void RecordingDialogs::Deliver(size_t record, TModalResult result, TDialogCloseProc onClose) {
    m_records[record].answer = result;
    rtl::MainThread::ForceQueue([onClose = std::move(onClose), result] {
        if (onClose) onClose(result);
    });
}

QStringList RecordingDialogs::Texts() const {
    QStringList out;
    for (const Record& r : m_records) out << r.text;
    return out;
}

}  // namespace ui
