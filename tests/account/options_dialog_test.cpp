// SPDX-License-Identifier: MIT
// The options dialog with the real settings store in a temporary YARRO_HOME
// and the autostart entry in a temporary XDG_CONFIG_HOME. The session is
// signed in with a stored hash towards a loopback peer that never answers:
// that sets the session's account, PasswordHash and password length, which
// is all the dialog reads. Message boxes are stand-ins.
#include "account/options_dialog.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/etched_rule.h"
#include "account/stored_sign_in.h"
#include "client/state/client_state.h"
#include "controls/skin_button.h"
#include "controls/skin_check_box.h"
#include "platform/autostart_entry.h"
#include "platform/registry.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"
#include "tests/support/message_box_script.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_test_peer.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using Hash = std::array<std::uint8_t, kStoredHashSize>;

// Kept apart from the IDOK and IDCANCEL the buttons end with, so a result equal to it means
// neither button closed the dialog before the scripted action finished.
constexpr int kStillOpen = -1;  // the test's own end of a dialog that stayed up
// The program path the dialog is built with; the autostart tests compare ReadAutostartProgram
// against it, and a second path is written as the old entry to show that it gets replaced.
constexpr const char* kClientPath = "/opt/yarro/YarroNetBar";

// The signed-in account and what the session keeps of its password.
constexpr const char* kSignedInAccount = "cafe_01";
// Differs from kOtherHash in every one of its 16 bytes, so the stored LastPasswd shows whether it
// came from the session or was left from the other account.
constexpr Hash kSignedInHash = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};
// Differs from the "9" and "6" the tests store beforehand, so LastPwdLength shows whether the
// dialog wrote the session's length.
constexpr std::uint32_t kSignedInLength = 7;
// What the History key held before, of another account.
constexpr Hash kOtherHash = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Reads the same string table that SetProgramStrings installs in the fixture, so expected message
// texts match what the dialog shows.
QString Text(int id) { return ClientStrings().Text(id); }
// Only a check state of exactly 1 counts as checked; any other value reads as unchecked.
bool Checked(const SkinCheckBox* box) { return box->GetCheck() == 1; }

// Names the rows of a table after their `name`.
struct RowName {
  // Works for every row struct with a `name` member, so one generator serves all three parameter
  // tables.
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// Looks the five controls up by id once. The pointers belong to the dialog and are only valid
// while that dialog lives.
struct Controls {
  explicit Controls(const OptionsDialog& dialog)
      : autorun(ControlById<SkinCheckBox>(&dialog, IDC_AUTORUN)),
        remember(ControlById<SkinCheckBox>(&dialog, IDC_OPTIONS_REMEMBER_PASSWORD)),
        automatic(ControlById<SkinCheckBox>(&dialog, IDC_OPTIONS_AUTO_SIGN_IN)),
        store(ControlById<SkinButton>(&dialog, IDC_STORE_OPTIONS)),
        cancel(ControlById<SkinButton>(&dialog, IDCANCEL)) {}
  SkinCheckBox* autorun;
  SkinCheckBox* remember;
  SkinCheckBox* automatic;
  SkinButton* store;
  SkinButton* cancel;
};

class OptionsDialogTest : public ::testing::Test {
 protected:
  // Each test gets its own settings store, autostart folder and runtime directory under dir_.
  // gateway_ is built before this body runs, so its port is already known when YARRO_GATEWAY is
  // set.
  OptionsDialogTest() {
    env_.Set("YARRO_HOME", (dir_ / "home").string());
    env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
    env_.Set("XDG_RUNTIME_DIR", (dir_ / "run").string());
    env_.Set("YARRO_GATEWAY", "127.0.0.1:" + std::to_string(gateway_.Address().port));
    SetProgramStrings(ClientStrings());
  }

  // Signs in with a null password, the stored hash and a separate length. The gateway peer never
  // answers, so the session stays mid-sign-in, but its account, hash and length are already set. A
  // zero return means the request did not start.
  void SignIn() {
    ASSERT_NE(state_->Session().StartSignIn(0, kSignedInAccount, nullptr, kSignedInLength, kSignedInHash.data()),
              0u);
  }

  // Opens the key again on every call and dereferences the result, so each test reads what the
  // dialog wrote to the store.
  static RegistryKey History() { return *RegistryKey::Create(kHistoryKeyPath); }
  // A nullopt value writes nothing, which is how the tables model a missing entry.
  static void SetHistory(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ASSERT_TRUE(History().SetString(name, *value));
    }
  }
  // Writes the raw 16 bytes as a binary value, the form the load table calls a stored hash.
  static void SetStoredHash(const Hash& hash) { ASSERT_TRUE(History().SetBinary("LastPasswd", hash.data(), hash.size())); }

  // exec() as the main window runs it, with `act` run once its loop turns;
  // a dialog that is still up afterwards is ended with kStillOpen.
  static int Run(OptionsDialog& dialog, const std::function<void(const Controls&)>& act) {
    // A zero-delay timer fires only once exec() has entered its loop, so `act` runs against a
    // modal dialog that is up. `act` is captured by copy because the caller's reference is gone by
    // then.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
      act(Controls(dialog));
      if (dialog.isVisible()) dialog.done(kStillOpen);
    });
    // Returns whatever done() was given: a button's result, or kStillOpen when the action left the
    // dialog visible.
    return dialog.exec();
  }

  // Texts of the scripted message boxes in the order they were shown.
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const auto& shown : boxes_.shown()) texts.push_back(shown.text());
    return texts;
  }

  test::TempDir dir_;
  test::ScopedEnv env_;
  test::MessageBoxScript boxes_;
  test::UdpTestPeer gateway_;  // takes the sign-in request and never answers
  std::unique_ptr<ClientState> state_ = std::make_unique<ClientState>();
};

// ---------------------------------------------------------------------------
// What opening shows.

struct LoadRow {
  const char* name;
  std::optional<std::string> passwordLength;  // "LastPwdLength"; nullopt: missing
  bool storedHash = false;                    // a 16-byte "LastPasswd"
  std::optional<std::string> autoLogin;       // "AutoLogin"
  // Expected state of the remember box after loading.
  bool remember = false;
  // Expected state of the automatic box after loading.
  bool automatic = false;
};

class OptionsLoadTest : public OptionsDialogTest, public ::testing::WithParamInterface<LoadRow> {};

TEST_P(OptionsLoadTest, ShowsTheStoredChoices) {
  const LoadRow& row = GetParam();
  SetHistory("LastPwdLength", row.passwordLength);
  if (row.storedHash) SetStoredHash(kOtherHash);
  SetHistory("AutoLogin", row.autoLogin);

  // The boxes are read without exec(), so the stored choices are loaded while the dialog is being
  // constructed.
  OptionsDialog dialog(nullptr, kClientPath);
  const Controls controls(dialog);
  EXPECT_EQ(Checked(controls.remember), row.remember);
  EXPECT_EQ(Checked(controls.automatic), row.automatic);
}

// Going by the rows, remember is checked only when LastPwdLength parses to a nonzero number; the
// hash does not matter, as "6" without a hash still checks it, while "0" and "x6" do not.
// Automatic is checked only when AutoLogin is exactly "1"; "yes" and a missing value leave it
// unchecked.
INSTANTIATE_TEST_SUITE_P(
    Stored, OptionsLoadTest,
    ::testing::Values(LoadRow{"NothingStored", std::nullopt, false, std::nullopt, false, false},
                      LoadRow{"LengthZeroWithHash", "0", true, "0", false, false},
                      LoadRow{"LengthZeroWithoutHash", "0", false, "0", false, false},
                      LoadRow{"LengthSixWithHash", "6", true, "0", true, false},
                      LoadRow{"LengthSixWithoutHash", "6", false, "0", true, false},
                      LoadRow{"LengthWithoutDigits", "x6", true, "0", false, false},
                      LoadRow{"AutoLoginOne", "6", true, "1", true, true},
                      LoadRow{"AutoLoginOther", "6", true, "yes", true, false},
                      LoadRow{"AutoLoginMissing", "6", true, std::nullopt, true, false}),
    RowName());

// An autostart entry exists, yet the autorun box opens unchecked when the store cannot be opened.
TEST_F(OptionsDialogTest, WithoutTheSettingsStoreShowsNothingCheckedAndStoresNothing) {
  ASSERT_TRUE(WriteAutostartEntry(kClientPath));
  // A store whose directory is a file cannot be opened, not even by root.
  { std::ofstream(dir_ / "blocked") << "x"; }
  // Replaces the YARRO_HOME the fixture set, so the dialog meets a path that is a regular file.
  env_.Set("YARRO_HOME", (dir_ / "blocked").string());
  SignIn();

  OptionsDialog dialog(nullptr, kClientPath);
  const int result = Run(dialog, [](const Controls& controls) {
    EXPECT_FALSE(Checked(controls.autorun));
    EXPECT_FALSE(Checked(controls.remember));
    EXPECT_FALSE(Checked(controls.automatic));
    controls.store->click();
  });
  // Store closed nothing and showed no message, and the existing entry survives.
  EXPECT_EQ(result, kStillOpen);
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_TRUE(AutostartEntryExists());
}

// The rule has id 101 and sits 5 pixels in from each side, 2 pixels tall at y 105. For example, a
// 300-pixel-wide dialog gives x from 5 to 295.
TEST_F(OptionsDialogTest, RuleStandsBetweenBoxesAndButtons) {
  OptionsDialog dialog(nullptr, kClientPath);
  auto* rule = dialog.findChild<EtchedRule*>(QStringLiteral("SettingSplitter"));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(ControlId(rule), 101);
  EXPECT_EQ(rule->orientation(), EtchedRule::Orientation::kHorizontal);
  EXPECT_EQ(rule->geometry(), QRect(5, 105, dialog.width() - 10, 2));
}

// ---------------------------------------------------------------------------
// Check-box coupling: automatic sign-in always implies a remembered password.

enum class Box { kAutorun, kRemember, kAutomatic };

struct CouplingRow {
  const char* name;
  bool remember = false;   // checked before the click
  bool automatic = false;
  Box clicked = Box::kAutorun;
  bool rememberAfter = false;
  bool automaticAfter = false;
  bool autorunAfter = false;  // autorun starts unchecked
};

class OptionsCouplingTest : public OptionsDialogTest, public ::testing::WithParamInterface<CouplingRow> {};

TEST_P(OptionsCouplingTest, ClickCouplesTheBoxes) {
  const CouplingRow& row = GetParam();
  // Uses the load rules: a length of "6" opens with remember checked and "0" with it unchecked.
  SetHistory("LastPwdLength", row.remember ? "6" : "0");
  SetHistory("AutoLogin", row.automatic ? "1" : "0");

  OptionsDialog dialog(nullptr, kClientPath);
  // Shown but not run with exec(). Click() updates the boxes before it returns, so the states are
  // read right away.
  dialog.show();
  const Controls controls(dialog);
  SkinCheckBox* clicked = row.clicked == Box::kAutorun     ? controls.autorun
                          : row.clicked == Box::kRemember ? controls.remember
                                                           : controls.automatic;
  clicked->Click();
  EXPECT_EQ(Checked(controls.remember), row.rememberAfter);
  EXPECT_EQ(Checked(controls.automatic), row.automaticAfter);
  EXPECT_EQ(Checked(controls.autorun), row.autorunAfter);
}

// Checking automatic pulls remember on, and unchecking remember pulls automatic off. The opposite
// clicks leave the other box alone, and autorun only ever toggles itself.
INSTANTIATE_TEST_SUITE_P(
    Clicks, OptionsCouplingTest,
    ::testing::Values(CouplingRow{"CheckingAutomaticChecksRemember", false, false, Box::kAutomatic, true, true},
                      CouplingRow{"UncheckingRememberUnchecksAutomatic", true, true, Box::kRemember, false, false},
                      CouplingRow{"CheckingRememberAloneLeavesAutomatic", false, false, Box::kRemember, true, false},
                      CouplingRow{"UncheckingAutomaticLeavesRemember", true, true, Box::kAutomatic, true, false},
                      CouplingRow{"AutorunIsIndependent", true, true, Box::kAutorun, true, true, true},
                      CouplingRow{"AutorunIndependentUnchecked", false, false, Box::kAutorun, false, false, true}),
    RowName());

// ---------------------------------------------------------------------------
// Storing the sign-in choices.

TEST_F(OptionsDialogTest, StoreWritesTheSignedInAccountsHashAndLength) {
  // The key name is used as it stands. It is set to another account to prove that storing leaves
  // the account untouched.
  SetHistory("LastAccout", "other_acct");
  SetHistory("LastPwdLength", "9");
  SetStoredHash(kOtherHash);
  SetHistory("AutoLogin", "0");
  SignIn();

  OptionsDialog dialog(nullptr, kClientPath);
  const int result = Run(dialog, [](const Controls& controls) {
    controls.automatic->Click();  // checks the remember box too
    controls.store->click();
  });

  // The stored "9" and kOtherHash are replaced by the session's length and hash, and the dialog
  // closes with IDOK after one "stored" message.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Messages(), std::vector<QString>{Text(IDS_SETTINGS_STORED)});
  const RegistryKey history = History();
  const auto hash = history.GetBinary("LastPasswd");
  ASSERT_TRUE(hash);
  EXPECT_EQ(*hash, std::vector<std::uint8_t>(kSignedInHash.begin(), kSignedInHash.end()));
  EXPECT_EQ(history.GetString("LastPwdLength"), std::to_string(kSignedInLength));
  EXPECT_EQ(history.GetString("AutoLogin"), "1");
  EXPECT_EQ(history.GetString("LastAccout"), "other_acct");  // not touched
}

// With remember off, LastPasswd is kept as an empty binary value, and both the length and
// AutoLogin become "0".
TEST_F(OptionsDialogTest, StoreWithoutRememberEmptiesTheStoredPassword) {
  SetHistory("LastPwdLength", "9");
  SetStoredHash(kOtherHash);
  SetHistory("AutoLogin", "1");
  SignIn();

  OptionsDialog dialog(nullptr, kClientPath);
  const int result = Run(dialog, [](const Controls& controls) {
    controls.remember->Click();  // unchecks the automatic box too
    controls.store->click();
  });

  EXPECT_EQ(result, IDOK);
  const RegistryKey history = History();
  const auto hash = history.GetBinary("LastPasswd");
  ASSERT_TRUE(hash);  // written with 0 bytes, not deleted
  EXPECT_TRUE(hash->empty());
  EXPECT_EQ(history.GetString("LastPwdLength"), "0");
  EXPECT_EQ(history.GetString("AutoLogin"), "0");
}

// Clicks only change the boxes inside the dialog. Cancel writes neither the store nor the
// autostart entry.
TEST_F(OptionsDialogTest, CancelStoresNothing) {
  SetHistory("AutoLogin", "0");
  SignIn();
  OptionsDialog dialog(nullptr, kClientPath);
  const int result = Run(dialog, [](const Controls& controls) {
    controls.autorun->Click();
    controls.automatic->Click();
    controls.cancel->click();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(History().GetString("AutoLogin"), "0");
  EXPECT_FALSE(AutostartEntryExists());
}

// ---------------------------------------------------------------------------
// The autostart entry.

enum class EntryBefore {
  // Nothing exists at the entry path.
  kAbsent,
  // A readable entry exists, written for a different program path.
  kPresent,
  kUnremovable,      // a directory stands at the entry's path: unlink refuses it (EISDIR), also for root
  kUnwritableFolder  // the autostart folder is a file: no entry can be written there, also by root
};

struct AutostartRow {
  const char* name;
  EntryBefore before = EntryBefore::kAbsent;
  bool autorun = false;  // the box when "确定" is pressed
  // The message expected after Store.
  int message = IDS_SETTINGS_STORED;
  // The exec() result expected: failures close with IDCANCEL.
  int result = IDOK;
  // Whether a regular entry should exist afterwards. It is not checked for kUnremovable, where a
  // directory stays.
  bool entryAfter = false;
};

class OptionsAutostartTest : public OptionsDialogTest, public ::testing::WithParamInterface<AutostartRow> {};

TEST_P(OptionsAutostartTest, StoreWritesOrRemovesTheEntry) {
  const AutostartRow& row = GetParam();
  const fs::path entry = AutostartEntryPath();
  switch (row.before) {
    case EntryBefore::kAbsent: break;
    case EntryBefore::kPresent: ASSERT_TRUE(WriteAutostartEntry("/opt/old/YarroNetBar")); break;
    case EntryBefore::kUnremovable:
      // A non-empty directory at the entry's own path.
      fs::create_directories(entry);
      { std::ofstream(entry / "keep") << "x"; }
      break;
    case EntryBefore::kUnwritableFolder:
      // The folder's parent is created, then a regular file is put where the autostart folder
      // itself should be.
      fs::create_directories(entry.parent_path().parent_path());
      { std::ofstream(entry.parent_path()) << "x"; }
      break;
  }
  SetHistory("LastPwdLength", "0");
  SetHistory("AutoLogin", "0");
  SignIn();

  OptionsDialog dialog(nullptr, kClientPath);
  const int result = Run(dialog, [&row](const Controls& controls) {
    // The box shows only whether something stands at the entry path, so a directory there also
    // opens it checked.
    EXPECT_EQ(Checked(controls.autorun),
              row.before == EntryBefore::kPresent || row.before == EntryBefore::kUnremovable);
    // Toggles autorun only when its opening state differs from the row's wanted state.
    if (Checked(controls.autorun) != row.autorun) controls.autorun->Click();
    // Checking automatic in every row also checks remember, so the session's hash and length are
    // written whatever happens to the entry.
    controls.automatic->Click();
    controls.store->click();
  });

  EXPECT_EQ(result, row.result);
  EXPECT_EQ(Messages(), std::vector<QString>{Text(row.message)});
  // The directory could not be removed and is still there.
  if (row.before == EntryBefore::kUnremovable) {
    EXPECT_TRUE(fs::is_directory(entry));
  } else {
    EXPECT_EQ(AutostartEntryExists(), row.entryAfter);
    if (row.entryAfter) {
      EXPECT_EQ(ReadAutostartProgram(), kClientPath);
    }
  }
  // The sign-in choices were written before the entry, whatever became of it.
  const RegistryKey history = History();
  // Even when the entry fails, the sign-in choices were already written.
  EXPECT_EQ(history.GetString("AutoLogin"), "1");
  EXPECT_EQ(history.GetString("LastPwdLength"), std::to_string(kSignedInLength));
  const auto hash = history.GetBinary("LastPasswd");
  ASSERT_TRUE(hash);
  EXPECT_EQ(*hash, std::vector<std::uint8_t>(kSignedInHash.begin(), kSignedInHash.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OptionsAutostartTest,
    ::testing::Values(
        AutostartRow{"OnWritesTheEntry", EntryBefore::kAbsent, true, IDS_SETTINGS_STORED, IDOK, true},
        AutostartRow{"OnRewritesAnOldEntry", EntryBefore::kPresent, true, IDS_SETTINGS_STORED, IDOK, true},
        AutostartRow{"OffRemovesTheEntry", EntryBefore::kPresent, false, IDS_SETTINGS_STORED, IDOK, false},
        AutostartRow{"OffWithoutEntrySucceeds", EntryBefore::kAbsent, false, IDS_SETTINGS_STORED, IDOK, false},
        AutostartRow{"UnremovableEntryFails", EntryBefore::kUnremovable, false, IDS_SETTINGS_FAILED, IDCANCEL},
        AutostartRow{"UnwritableEntryFails", EntryBefore::kUnwritableFolder, true, IDS_SETTINGS_FAILED, IDCANCEL,
                     false}),
    RowName());

// With no entry, autorun opens unchecked, so one click turns it on. The whole path, blanks
// included, must come back from the entry unchanged.
TEST_F(OptionsDialogTest, ClientPathWithBlanksRoundTrips) {
  const std::string path = "/opt/Yarro Netbar/bin dir/YarroNetBar";
  OptionsDialog dialog(nullptr, path);
  const int result = Run(dialog, [](const Controls& controls) {
    controls.autorun->Click();
    controls.store->click();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadAutostartProgram(), path);
}

}  // namespace
}  // namespace yarro
