// SPDX-License-Identifier: MIT
#include "account/options_dialog.h"

#include <QPainter>
#include <cstring>
#include <utility>

#include "account/etched_rule.h"
#include "account/stored_options.h"
#include "client/state/client_state.h"
#include "controls/skin_button.h"
#include "controls/skin_check_box.h"
#include "controls/skin_control_maker.h"
#include "platform/autostart_entry.h"
#include "platform/client_directory.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The rule "SettingSplitter" (control 101) parts the boxes from the
// buttons, from y = 105 to 107 pixels of the client area.
constexpr int kRuleId = 101;
constexpr int kRuleTop = 105;
constexpr int kRuleBottom = 107;
constexpr int kChecked = 1;  // a check box's state when checked

bool IsChecked(const SkinCheckBox* box) { return box->GetCheck() == kChecked; }

}  // namespace

OptionsDialog::OptionsDialog(QWidget* owner) : OptionsDialog(owner, OwnExecutablePath()) {}

OptionsDialog::OptionsDialog(QWidget* owner, std::string clientPath)
    : DialogBase(owner), clientPath_(std::move(clientPath)) {
  BuildFromTemplate(OptionsTemplate(), {{IDC_AUTORUN, MakeSkinCheckBox},
                                        {IDC_OPTIONS_REMEMBER_PASSWORD, MakeSkinCheckBox},
                                        {IDC_OPTIONS_AUTO_SIGN_IN, MakeSkinCheckBox},
                                        {IDC_STORE_OPTIONS, MakeSkinButton},
                                        {IDCANCEL, MakeSkinButton}});
  autorun_ = ControlById<SkinCheckBox>(this, IDC_AUTORUN);
  remember_ = ControlById<SkinCheckBox>(this, IDC_OPTIONS_REMEMBER_PASSWORD);
  automatic_ = ControlById<SkinCheckBox>(this, IDC_OPTIONS_AUTO_SIGN_IN);
  storeButton_ = ControlById<SkinButton>(this, IDC_STORE_OPTIONS);
  cancelButton_ = ControlById<SkinButton>(this, IDCANCEL);

  setWindowIcon(LoadIconResource(IDI_CLIENT));
  // Every control lets the picture show through; the rule, made after,
  // fills itself with the button face.
  ShowPictureThroughControls(this);
  rule_ = new EtchedRule(this, QStringLiteral("SettingSplitter"), kRuleId, EtchedRule::Orientation::kHorizontal,
                         HorizontalRuleRect(rect(), kRuleTop, kRuleBottom));
  background_ = LoadPicture(IDB_OPTIONS_BACKGROUND);

  connect(storeButton_, &QAbstractButton::clicked, this, &OptionsDialog::Store);
  connect(cancelButton_, &QAbstractButton::clicked, this, &OptionsDialog::reject);
  connect(remember_, &SkinCheckBox::SkinButtonClicked, this, &OptionsDialog::OnCheckBoxClicked);
  connect(automatic_, &SkinCheckBox::SkinButtonClicked, this, &OptionsDialog::OnCheckBoxClicked);

  LoadChoices();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::LoadChoices() {
  const StoredOptions stored = LoadStoredOptions();
  if (!stored.keyOpened) return;  // all three boxes stay unchecked
  automatic_->SetCheck(stored.automaticSignIn ? kChecked : 0);
  remember_->SetCheck(stored.rememberPassword ? kChecked : 0);
  autorun_->SetCheck(AutostartEntryExists() ? kChecked : 0);
}

void OptionsDialog::OnCheckBoxClicked(SkinCheckBox* box) {
  // Automatic sign-in needs a remembered password; autorun is independent.
  if (box == automatic_ && IsChecked(automatic_) && !IsChecked(remember_)) {
    remember_->SetCheck(kChecked);
  } else if (box == remember_ && !IsChecked(remember_) && IsChecked(automatic_)) {
    automatic_->SetCheck(0);
  }
}

void OptionsDialog::Store() {
  OptionsToStore options;
  options.rememberPassword = IsChecked(remember_);
  options.automaticSignIn = IsChecked(automatic_);
  if (ClientState* state = ClientState::Instance()) {
    // The signed-in account's, whichever account "LastAccout" names.
    const GatewaySession& session = state->Session();
    std::memcpy(options.passwordHash, session.PasswordHash(), sizeof options.passwordHash);
    options.passwordLength = session.PasswordLength();
  }
  if (!StoreOptions(options)) return;  // no settings store: the dialog stays up

  if (!StoreAutostart()) {
    ShowMessageBox(this, IDS_SETTINGS_FAILED);
    done(IDCANCEL);
    return;
  }
  ShowMessageBox(this, IDS_SETTINGS_STORED);
  done(IDOK);
}

bool OptionsDialog::StoreAutostart() {
  // A write that failed is reported as a removal that failed is: either
  // way the desktop would not do what the box shows.
  if (IsChecked(autorun_)) return WriteAutostartEntry(clientPath_);
  // No entry to remove counts as done.
  return RemoveAutostartEntry() != RemoveResult::kFailed;
}

void OptionsDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter, *this, background_);
}

}  // namespace yarro
