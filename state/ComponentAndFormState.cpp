/*
 * Keeps a form's placement, or chosen properties of its components, in a store and brings them
 * back. A state component may only sit on a form, and once loaded it chains itself into the form's
 * OnCreate, OnCloseQuery and OnDestroy handlers, calling the handler it displaced first (last on
 * destroy). Creation restores, a close the handlers allow saves, and destruction saves only when
 * the close did not. TOvcFormState writes window placement, pixels per inch, colour, monitor and
 * active control; TOvcComponentState hands its list of stored properties to a data filer. Both
 * wrap each store access in InStoreBracket, and a destroyed store switches the component off for
 * good.
 */
#include "state/ComponentAndFormState.h"

#include <windows.h>

#include <vector>

#include "forms/PublishedTypes.h"
#include "runtime/SysUtils.h"
#include "runtime/TypInfo.h"

namespace state {

using forms::TComponent;
using forms::TCustomForm;
using forms::TObject;

namespace {

// The length GetWindowPlacement and SetWindowPlacement expect of the record.
constexpr UINT kPlacementLength = 44;
static_assert(sizeof(WINDOWPLACEMENT) == kPlacementLength);

// Thrown from the constructor's base initialiser, so no state component exists with an owner that
// is not a form; the hooks rely on the owner being a form.
TComponent* RequireForm(TComponent* owner) {
    if (!dynamic_cast<TCustomForm*>(owner)) throw EOvcException(L"This component can only be used on forms");
    return owner;
}

// Where a component's hook sits in a chain, the handler it kept takes its place.
template <typename Event>
bool Unlink(Event& slot, const Event& hook, const Event& kept) {
    // Compares the bound hook with the slot; on a match the slot takes the handler this component
    // displaced, so the chain closes around the removed link.
    if (!(slot == hook)) return false;
    slot = kept;
    return true;
}

}  // namespace

// ---- TOvcAbstractState ----

TOvcAbstractState::TOvcAbstractState(TComponent* owner) : controls::TOvcComponent(RequireForm(owner)) {}

// Unhooks so the form never calls a hook of a freed component; UnhookForm returns at once when
// HookForm never ran.
TOvcAbstractState::~TOvcAbstractState() { UnhookForm(); }

TCustomForm* TOvcAbstractState::OwnerForm() const { return dynamic_cast<TCustomForm*>(Owner()); }

// The stored Section, or the owner form's class name when it is empty (an empty text when there is
// no form).
std::wstring TOvcAbstractState::Section() const {
    if (!FSection.empty()) return FSection;
    TCustomForm* form = OwnerForm();
    return form ? form->ClassName() : std::wstring();
}

// Moves the free notification from the old store to the new one, so Notification hears of the
// current store's destruction and no other.
void TOvcAbstractState::SetStorage(TOvcAbstractStore* value) {
    if (value == FStorage) return;
    if (FStorage) RemoveFreeNotification(FStorage);
    FStorage = value;
    if (FStorage) FreeNotification(FStorage);
}

// isSaved is cleared first so a later destroy saves again. isRestored is set only after
// InternalRestore returns, so a form restore that throws leaves SaveState refusing to write while
// Active.
void TOvcAbstractState::RestoreState() {
    isSaved = false;
    InternalRestore();
    isRestored = true;
    DoOnRestoreState();
}

void TOvcAbstractState::SaveState() {
    // Saving before the restore would overwrite the stored state with the designed one.
    if (FActive && !isRestored) return;
    // isSaved is set only after both steps succeed, so a save that throws is tried once more by
    // FormDestroyHook.
    InternalSave();
    DoOnSaveState();
    isSaved = true;
}

// Empty when there is no store; otherwise the item's text from the section, read inside the store
// bracket, with an empty default.
std::wstring TOvcAbstractState::GetSpecialValue(const std::wstring& item) {
    std::wstring value;
    if (FStorage) InStoreBracket(*FStorage, [&] { value = FStorage->ReadString(FSection, item, L""); });
    return value;
}

void TOvcAbstractState::SetSpecialValue(const std::wstring& item, const std::wstring& value) {
    if (FStorage) InStoreBracket(*FStorage, [&] { FStorage->WriteString(FSection, item, value); });
}

void TOvcAbstractState::DoOnRestoreState() {
    if (FOnRestoreState) FOnRestoreState(this);
}

void TOvcAbstractState::DoOnSaveState() {
    if (FOnSaveState) FOnSaveState(this);
}

void TOvcAbstractState::Loaded() {
    controls::TOvcComponent::Loaded();
    // Hooks only once loading has finished, after the base class's Loaded.
    HookForm();
}

void TOvcAbstractState::HookForm() {
    TCustomForm* form = OwnerForm();
    // Hooking twice would make this component its own kept handler.
    if (!form || FHooked) return;
    // Each displaced handler is kept before the hook replaces it; with two state components on one
    // form the second keeps the first one's hook, forming a chain.
    isSaveFormCreate = form->OnCreate;
    form->OnCreate = forms::Bind<&TOvcAbstractState::FormCreateHook>(this);
    isSaveFormCloseQuery = form->OnCloseQuery;
    form->OnCloseQuery = forms::Bind<&TOvcAbstractState::FormCloseQueryHook>(this);
    isSaveFormDestroy = form->OnDestroy;
    form->OnDestroy = forms::Bind<&TOvcAbstractState::FormDestroyHook>(this);
    FHooked = true;
}

void TOvcAbstractState::UnhookForm() {
    if (!FHooked) return;
    // FHooked is cleared before the search, so a second call returns at once.
    FHooked = false;
    TCustomForm* form = OwnerForm();
    if (!form) return;
    // The kept handler goes back where this component's hook is now: into the form's event, or
    // into the state component that hooked the form after this one. A handler that code set
    // later in place of the hook stays.
    auto unlinkEverywhere = [&](auto member, auto formEvent, auto hook) {
        // First the form's own event; when the hook is not there, the other state components' kept
        // handlers are searched, and the first one holding this hook takes this component's kept
        // handler. Example: A hooked the form, then B, so the form holds B's hook and B keeps A's;
        // removing A puts A's kept handler into B.
        if (Unlink(form->*formEvent, hook, this->*member)) return;
        for (int i = 0; i < form->ComponentCount(); ++i) {
            auto* other = dynamic_cast<TOvcAbstractState*>(form->Components(i));
            if (other && other != this && Unlink(other->*member, hook, this->*member)) return;
        }
    };
    unlinkEverywhere(&TOvcAbstractState::isSaveFormCreate, &TCustomForm::OnCreate,
                     forms::Bind<&TOvcAbstractState::FormCreateHook>(this));
    unlinkEverywhere(&TOvcAbstractState::isSaveFormCloseQuery, &TCustomForm::OnCloseQuery,
                     forms::Bind<&TOvcAbstractState::FormCloseQueryHook>(this));
    unlinkEverywhere(&TOvcAbstractState::isSaveFormDestroy, &TCustomForm::OnDestroy,
                     forms::Bind<&TOvcAbstractState::FormDestroyHook>(this));
}

void TOvcAbstractState::FormCreateHook(TObject* Sender) {
    // The displaced handler runs before the restore, so the form's own creation code still sees
    // the designed values.
    if (isSaveFormCreate) isSaveFormCreate(Sender);
    // A failed restore or save is shown, and the form event that ran it goes on.
    if (FActive) forms::Guarded([this] { RestoreState(); });
}

void TOvcAbstractState::FormCloseQueryHook(TObject* Sender, bool& CanClose) {
    if (isSaveFormCloseQuery) isSaveFormCloseQuery(Sender, CanClose);
    TCustomForm* form = OwnerForm();
    // Saves only when every earlier handler let the form close, the component is active and the
    // window exists, since the placement is read from the window handle.
    if (CanClose && FActive && form && form->HandleAllocated()) forms::Guarded([this] { SaveState(); });
}

void TOvcAbstractState::FormDestroyHook(TObject* Sender) {
    // Only what the close did not save: a failed save is tried once more here.
    if (FActive && !isSaved) {
        // isDestroying is true for the duration of this save; the displaced destroy handler runs
        // after it.
        isDestroying = true;
        forms::Guarded([this] { SaveState(); });
        isDestroying = false;
    }
    if (isSaveFormDestroy) isSaveFormDestroy(Sender);
}

void TOvcAbstractState::Notification(TComponent* component, forms::TOperation operation) {
    controls::TOvcComponent::Notification(component, operation);
    // A store destroyed first leaves nothing to save to, for good.
    if (operation == forms::TOperation::opRemove && component && component == FStorage) {
        FActive = false;
        FStorage = nullptr;
    }
}

// ---- TOvcFormState ----

TOvcFormState::TOvcFormState(TComponent* owner) : TOvcAbstractState(owner) {}

namespace {

// Only these two border styles count as resizable, so only they take a stored width and height.
bool IsSizeable(forms::TFormBorderStyle style) { return style == forms::bsSizeable || style == forms::bsSizeToolWin; }

// The runs of characters between blanks and commas.
std::vector<std::wstring> PositionWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == L' ' || text[i] == L',')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != L' ' && text[i] != L',') ++i;
        // "10, 20,,30" gives 10, 20 and 30: runs of blanks and commas of any length separate
        // words, and none yields an empty word.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Word index (from 0) read as an integer, or fallback when it is missing or not one.
int IntegerWord(const std::vector<std::wstring>& words, size_t index, int fallback) {
    int32_t value;
    // Lets a short or garbled NormalPos keep the form's current value for each missing number.
    return index < words.size() && TryReadInteger(words[index], value) ? value : fallback;
}

// Visible and enabled up to the form; the form itself may still be hidden, as it is while it is created.
bool CanTakeFocus(forms::TWinControl* control, TCustomForm* form) {
    for (forms::TControl* c = control; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    // After the walk, GetParentForm rules out a control that sits on another form.
    return forms::GetParentForm(control) == form;
}

}  // namespace

void TOvcFormState::InternalRestore() {
    TCustomForm* form = OwnerForm();
    if (!FStorage || !form) return;
    // Placement first, then the active control, then the maximised position, all inside one store
    // bracket.
    InStoreBracket(*FStorage, [&] {
        RestoreFormPlacement(*form, FSection);
        if (HasOption(fsActiveControl)) {
            std::wstring name = FStorage->ReadString(FSection, L"ActiveControl", L"");
            auto* control = dynamic_cast<forms::TWinControl*>(form->FindComponent(name));
            if (control && CanTakeFocus(control, form)) form->SetActiveControl(control);
        }
        AdjustMaxPosition();
    });
}

void TOvcFormState::RestoreFormPlacement(TCustomForm& form, const std::wstring& section) {
    if (!HasOption(fsState) && !HasOption(fsPosition)) return;
    // Positions and sizes saved at another pixels-per-inch setting would not fit this one.
    if (FStorage->ReadInteger(section, L"PixelsPerInch", form.PixelsPerInch()) != form.PixelsPerInch()) return;

    HWND window = form.Handle();
    WINDOWPLACEMENT placement{};
    placement.length = kPlacementLength;
    GetWindowPlacement(window, &placement);
    // showCmd follows the form's current visibility and state, so SetWindowPlacement below moves
    // the window without showing, hiding or restoring it; the stored state is applied separately
    // under fsState.
    if (!form.Visible())
        placement.showCmd = SW_HIDE;
    else
        switch (form.WindowState()) {
            case forms::wsNormal: placement.showCmd = SW_SHOWNORMAL; break;
            case forms::wsMinimized: placement.showCmd = SW_SHOWMINIMIZED; break;
            case forms::wsMaximized: placement.showCmd = SW_SHOWMAXIMIZED; break;
        }

    if (HasOption(fsPosition)) {
        int32_t flags = FStorage->ReadInteger(section, L"Flags", static_cast<int32_t>(placement.flags));
        placement.flags = static_cast<UINT>(flags);
        std::wstring position = FStorage->ReadString(section, L"NormalPos", L"");
        // An empty NormalPos ends the whole restore here, so state, monitor and colour are not
        // read either.
        if (position.empty()) return;
        // The stored place wins over the form's own placement rule (centred on the screen).
        if (auto* plainForm = dynamic_cast<forms::TForm*>(&form)) plainForm->SetPosition(forms::poDesigned);
        std::vector<std::wstring> words = PositionWords(position);
        // fsNoSize moves the form only, through its Left and Top; width and height stay.
        if (HasOption(fsNoSize)) {
            int left = IntegerWord(words, 0, form.Left());
            int top = IntegerWord(words, 1, form.Top());
            form.SetTop(top);
            form.SetLeft(left);
        } else {
            RECT& rect = placement.rcNormalPosition;
            rect.left = IntegerWord(words, 0, form.Left());
            rect.top = IntegerWord(words, 1, form.Top());
            rect.right = IntegerWord(words, 2, form.Left() + form.Width());
            rect.bottom = IntegerWord(words, 3, form.Top() + form.Height());
            // A form of fixed size keeps its size.
            if (!IsSizeable(form.BorderStyle())) {
                rect.right = rect.left + form.Width();
                rect.bottom = rect.top + form.Height();
            }
            // A rectangle with no width (right not beyond left) is not applied.
            if (rect.right > rect.left) SetWindowPlacement(window, &placement);
        }
    }

    if (HasOption(fsState)) {
        // A missing ShowCmd reads as 0 and gives a normal window; only the minimised and maximised
        // codes choose otherwise.
        int showCmd = FStorage->ReadInteger(section, L"ShowCmd", 0);
        forms::TWindowState windowState = showCmd == SW_SHOWMINIMIZED || showCmd == SW_MINIMIZE ? forms::wsMinimized
                                    : showCmd == SW_SHOWMAXIMIZED                         ? forms::wsMaximized
                                                                                          : forms::wsNormal;
        // Returning here skips the monitor and colour steps and UpdateWindow.
        if (windowState == forms::wsMinimized && forms::Application && forms::Application->MainForm() == &form) {
            // The program as a whole goes to the taskbar.
            PostMessageW(forms::Application->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return;
        }
        form.SetWindowState(windowState);
    }

    if (HasOption(fsDefaultMonitor)) {
        std::wstring text = FStorage->ReadString(section, L"DefaultMonitor", L"");
        int32_t ordinal;
        // A number that names no monitor choice is ignored like a word.
        if (!text.empty() && TryReadInteger(text, ordinal) && ordinal >= forms::dmDesktop &&
            ordinal <= forms::dmActiveForm)
            form.SetDefaultMonitor(static_cast<forms::TDefaultMonitor>(ordinal));
    }

    // A missing Color keeps the form's own.
    if (HasOption(fsColor)) form.SetColor(FStorage->ReadInteger(section, L"Color", form.Color()));

    UpdateWindow(window);
}

void TOvcFormState::AdjustMaxPosition() {
    TCustomForm* form = OwnerForm();
    // Sets where the form goes when maximised: its border's width and height beyond the left and
    // top screen edges, so the border lies off screen; bsNone gets 0,0.
    if (!form || !form->HandleAllocated() || IsLoading()) return;
    HWND window = form->Handle();
    WINDOWPLACEMENT placement{};
    placement.length = kPlacementLength;
    GetWindowPlacement(window, &placement);
    // metric + 1 relies on each vertical metric following its horizontal one: SM_CYBORDER after
    // SM_CXBORDER, and likewise for the frame metrics.
    int metric = -1;
    switch (form->BorderStyle()) {
        case forms::bsNone: break;
        case forms::bsSingle:
        case forms::bsToolWindow: metric = SM_CXBORDER; break;
        case forms::bsSizeable:
        case forms::bsSizeToolWin: metric = SM_CXFRAME; break;
        case forms::bsDialog: metric = SM_CXFIXEDFRAME; break;
    }
    placement.ptMaxPosition = metric < 0 ? POINT{0, 0}
                                         : POINT{-GetSystemMetrics(metric), -GetSystemMetrics(metric + 1)};
    // Only a visible window takes the new placement.
    if (IsWindowVisible(window)) SetWindowPlacement(window, &placement);
}

void TOvcFormState::InternalSave() {
    TCustomForm* form = OwnerForm();
    if (!FStorage || !form) return;
    InStoreBracket(*FStorage, [&] {
        SaveFormPlacement(*form, FSection);
        // The active control is written by name only when one exists; otherwise the name stored
        // earlier stays.
        if (HasOption(fsActiveControl) && form->ActiveControl())
            FStorage->WriteString(FSection, L"ActiveControl", form->ActiveControl()->Name());
    });
}

// Placement, pixels per inch and colour are written whatever the options; the monitor only with
// fsDefaultMonitor.
void TOvcFormState::SaveFormPlacement(TCustomForm& form, const std::wstring& section) {
    WINDOWPLACEMENT placement{};
    placement.length = kPlacementLength;
    GetWindowPlacement(form.Handle(), &placement);
    // A main form whose program was minimised to the taskbar is stored as minimised, which restore
    // turns into SC_MINIMIZE for the program.
    if (forms::Application && forms::Application->MainForm() == &form && IsIconic(forms::Application->Handle()))
        placement.showCmd = SW_SHOWMINIMIZED;
    // This form layer has no MDI children, so no minimized child position to mark.
    const RECT& rect = placement.rcNormalPosition;
    // Flags and ShowCmd are written as text and read back with ReadInteger.
    FStorage->WriteString(section, L"Flags", std::to_wstring(placement.flags));
    FStorage->WriteString(section, L"ShowCmd", std::to_wstring(placement.showCmd));
    FStorage->WriteString(section, L"NormalPos",
                          forms::Format(L"%d,%d,%d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top),
                                        static_cast<int>(rect.right), static_cast<int>(rect.bottom)));
    FStorage->WriteInteger(section, L"PixelsPerInch", form.PixelsPerInch());
    if (HasOption(fsDefaultMonitor))
        FStorage->WriteString(section, L"DefaultMonitor", std::to_wstring(static_cast<int>(form.DefaultMonitor())));
    FStorage->WriteInteger(section, L"Color", form.Color());
}

// ---- TOvcComponentState ----

TOvcComponentState::TOvcComponentState(TComponent* owner) : TOvcAbstractState(owner) {}

void TOvcComponentState::SetStoredProperties(const forms::TStrings& value) {
    FStoredProperties.Assign(value);
    // Every line's object gets a free notification, so Notification can drop the line before the
    // object is freed.
    SetNotification();
}

// Resolves the lines against the owner; Loaded does the same once loading has finished.
void TOvcComponentState::UpdateStoredProperties() { ResolveStoredProperties(Owner(), &FStoredProperties, true); }

void TOvcComponentState::SetNotification() {
    for (int i = 0; i < FStoredProperties.Count(); ++i)
        if (auto* component = dynamic_cast<TComponent*>(FStoredProperties.Objects(i))) FreeNotification(component);
}

void TOvcComponentState::Loaded() {
    TOvcAbstractState::Loaded();
    ResolveStoredProperties(Owner(), &FStoredProperties, true);
}

void TOvcComponentState::Notification(TComponent* component, forms::TOperation operation) {
    TOvcAbstractState::Notification(component, operation);
    // While this component is itself being destroyed the list goes with it and is not pruned; the
    // loop below counts down so deleting a line leaves the indices still to visit valid.
    if (operation != forms::TOperation::opRemove || !component || TComponent::IsDestroying()) return;
    // A line must never carry a freed component.
    for (int i = FStoredProperties.Count() - 1; i >= 0; --i)
        if (FStoredProperties.Objects(i) == component) FStoredProperties.Delete(i);
}

void TOvcComponentState::InternalRestore() {
    if (!FStorage) return;
    // isRestored is set before loading, so even a failed load lets the close save the current
    // values over the store.
    isRestored = true;
    TOvcDataFiler filer;
    filer.SetSection(FSection);
    filer.SetStorage(FStorage);
    InStoreBracket(*FStorage, [&] {
        try {
            filer.LoadObjectsProps(Owner(), &FStoredProperties);
        } catch (...) {
            // A value that cannot be read back leaves the designed one.
        }
    });
}

// Unlike restore, a failing store is not caught here: the error leaves SaveState before isSaved is
// set.
void TOvcComponentState::InternalSave() {
    if (!FStorage) return;
    TOvcDataFiler filer;
    filer.SetSection(FSection);
    filer.SetStorage(FStorage);
    InStoreBracket(*FStorage, [&] { filer.StoreObjectsProps(Owner(), &FStoredProperties); });
}

// ---- Published properties ----

namespace {

// The six form option names, the option set type built on them, and the store and event types the
// property tables refer to.
const std::wstring_view kFormStateOptionNames[] = {L"fsState",   L"fsPosition",      L"fsNoSize",
                                                   L"fsColor",   L"fsActiveControl", L"fsDefaultMonitor"};
const forms::TTypeInfo kFormStateOptionType{forms::tkEnumeration, L"TOvcFormStateOption", kFormStateOptionNames};
const forms::TTypeInfo kFormStateOptionsType{forms::tkSet, L"TOvcFormStateOptions", {}, &kFormStateOptionType};
const forms::TTypeInfo kStoreType{forms::tkClass, L"TOvcAbstractStore"};
const forms::TTypeInfo kNotifyEventType{forms::tkMethod, L"TNotifyEvent"};

// Each helper builds one property entry from a class's getter and setter, so both state classes
// share the same Active, Section and Storage descriptions.
template <typename C>
forms::TPropInfo ActiveProperty() {
    return forms::OrdinalProperty<C, &C::Active, &C::SetActive>(L"Active", forms::TypeBoolean);
}
template <typename C>
forms::TPropInfo SectionProperty() {
    return forms::StringProperty<C, &C::Section, &C::SetSection>(L"Section");
}
template <typename C>
forms::TPropInfo StorageProperty() {
    return forms::ObjectProperty<C, &C::Storage>(L"Storage", kStoreType);
}
// Events are listed by name only: the filer passes them by.
forms::TPropInfo EventProperty(std::wstring_view name) { return forms::TPropInfo{name, &kNotifyEventType}; }

// The published properties of each class; StoredProperties is published as a string list.
const forms::TPropInfo kFormStateProperties[] = {
    ActiveProperty<TOvcFormState>(),
    EventProperty(L"OnRestoreState"),
    EventProperty(L"OnSaveState"),
    forms::OrdinalProperty<TOvcFormState, &TOvcFormState::Options, &TOvcFormState::SetOptions>(L"Options",
                                                                                             kFormStateOptionsType),
    SectionProperty<TOvcFormState>(),
    StorageProperty<TOvcFormState>(),
};

const forms::TPropInfo kComponentStateProperties[] = {
    ActiveProperty<TOvcComponentState>(),
    EventProperty(L"OnRestoreState"),
    EventProperty(L"OnSaveState"),
    SectionProperty<TOvcComponentState>(),
    StorageProperty<TOvcComponentState>(),
    forms::ObjectProperty<TOvcComponentState, &TOvcComponentState::StoredProperties>(L"StoredProperties",
                                                                                    forms::published::StringsType),
};

}  // namespace

const forms::TClassInfo* TOvcFormState::ClassInfo() const {
    // Built once on the first call; the parent given is TOvcComponent's class info.
    static const forms::TClassInfo info{L"TOvcFormState", controls::TOvcComponent::ClassInfo(), kFormStateProperties};
    return &info;
}

const forms::TClassInfo* TOvcComponentState::ClassInfo() const {
    static const forms::TClassInfo info{L"TOvcComponentState", controls::TOvcComponent::ClassInfo(),
                                        kComponentStateProperties};
    return &info;
}

}  // namespace state
