/*
 * Helpers that show alerts and read text fields. ShowAlert is the one place an alert view is
 * built: called off the main thread, it re-posts the same call to the main run loop and returns
 * null. Each other Show* function narrows its arguments down to ShowAlert: a single OK button, an
 * empty title, a receive record's error text, UTF-16 text, or the guest notice. The phone-number
 * check and the text-field copy helpers stand alone.
 */
#include "shell/ShellAlerts.h"

#include <algorithm>
#include <cstring>

#include "core/CoreState.h"
#include "core/QuoteFormat.h"
#include "core/ReceiveRecord.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

std::shared_ptr<ui::AlertView> ShowAlert(const std::string& message, const std::string& title,
                                         const std::vector<std::string>& buttons, int tag,
                                         std::weak_ptr<ui::AlertViewDelegate> delegate) {
  // The alert exists only once the main loop runs the copied call, so a caller on another thread
  // always gets null back. With no main run loop, nothing is shown.
  if (!foundation::RunLoop::isMainThread()) {
    auto main = foundation::RunLoop::main();
    if (main) {
      main->perform([message, title, buttons, tag, delegate] {
        ShowAlert(message, title, buttons, tag, delegate);
      });
    }
    return nullptr;
  }
  auto alert = ui::AlertView::create(title, message, delegate, {}, buttons);
  alert->setTag(tag);
  alert->show();
  return alert;
}

std::shared_ptr<ui::AlertView> ShowAlertMessage(const std::string& message,
                                                const std::string& title) {
  return ShowAlert(message, title, {kAlertOK}, 0);
}

std::shared_ptr<ui::AlertView> ShowMessageAlert(const std::string& message) {
  return ShowAlertMessage(message, "");
}

// An answer whose error text is empty shows nothing.
void ShowErrorText(const ReceiveRecordView& answer) {
  const std::string text = answer.errorText();
  if (!text.empty()) ShowMessageAlert(text);
}

std::shared_ptr<ui::AlertView> ShowUnicharAlert(const char16_t* text, int len) {
  // A null pointer, a length of zero or less, or a first unit of 0 shows nothing and returns null.
  if (!text || len <= 0 || text[0] == 0) return nullptr;
  return ShowMessageAlert(foundation::utf16ToUtf8(std::u16string_view(text, len)));
}

std::shared_ptr<ui::AlertView> ShowGuestAlert(std::weak_ptr<ui::AlertViewDelegate> delegate,
                                              int tag, const std::string& message) {
  // With no message in a user session, the notice is the lacks-right text with one OK button, tag
  // 0 and no delegate. Any other case gets the login and close buttons, the caller's tag and its
  // delegate, and an empty message becomes the default text.
  if (message.empty() && IsUserSession())
    return ShowAlert(kUserLacksRightText, kGuestAlertTitle, {kAlertOK}, 0);
  return ShowAlert(message.empty() ? kGuestAlertDefaultText : message, kGuestAlertTitle,
                   {kGuestAlertLogin, kGuestAlertClose}, tag, std::move(delegate));
}

// Exactly 11 characters, all ASCII digits. A 10-digit string, or one with a '+' or a space, is
// refused.
bool IsValidPhoneNumber(const std::string& text) {
  return text.size() == 11 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The buffer is emptied before anything else, so a null field or a failed conversion leaves an
// empty string and returns 0. Otherwise it returns what NSStringToCString wrote.
int GetTextFieldCString(const ui::TextField* field, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  if (!field) return 0;
  const int n = NSStringToCString(field->text(), buf, size);
  if (n <= 0) {
    buf[0] = 0;
    return 0;
  }
  return n;
}

std::string GetTextFieldAscii(const ui::TextField* field) {
  // 100 bytes of room. A null field or a failed conversion gives an empty string.
  char text[100] = {0};
  GetTextFieldCString(field, text, sizeof text);
  return text;
}
