/*
 * Turns each reported save failure into a user-facing name and shows all of them in one alert.
 * Each failed path is mapped to a name and added to a list without duplicates. The coalescer then
 * shows the list once for a burst of failures. While that alert is visible, new names rewrite its
 * message instead of opening another alert. Tapping it empties the list.
 */
#include "shell/SaveFailureAlert.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/foundation/Coalescer.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "shell/ShellAlerts.h"

namespace {

struct SaveFailureTeller {
  std::vector<std::string> what;  // told in the alert on screen, or waiting to be told
  std::weak_ptr<ui::AlertView> shown;
  // Several failed() calls before the coalescer fires lead to one show(). The lambda captures
  // this, so the teller must outlive any scheduled call.
  foundation::Coalescer tell{[this] { show(); }};

  void failed(const foundation::Notification& n) {
    const foundation::Value* path =
        n.userInfo.isDictionary() ? n.userInfo.asDictionary().find("path") : nullptr;
    // A missing or non-string "path" gives an empty path, which SaveFailureWhat names "数据".
    const std::string name = SaveFailureWhat(path && path->isString() ? path->asString() : "");
    // Two failures of selfblk.cfg add "自选股" only once.
    if (std::find(what.begin(), what.end(), name) == what.end()) what.push_back(name);
    tell.schedule();
  }

  void show() {
    if (what.empty()) return;
    const std::string text = SaveFailureText(what);
    // The alert already on screen takes the whole list as its new text.
    if (auto alert = shown.lock(); alert && alert->isVisible()) {
      alert->setMessage(text);
      return;
    }
    foundation::logError("%s", text.c_str());
    auto alert = ShowMessageAlert(text);
    shown = alert;
    // Once read, the next failure starts a list of its own.
    if (alert) alert->setClickedHandler([this](ui::AlertView&, int) { what.clear(); });
  }
};

// Install and Remove share this one teller through a function-local static. It is null while not
// installed.
std::unique_ptr<SaveFailureTeller>& Teller() {
  static std::unique_ptr<SaveFailureTeller> teller;
  return teller;
}

}  // namespace

void InstallSaveFailureAlert() {
  if (Teller()) return;
  Teller() = std::make_unique<SaveFailureTeller>();
  SaveFailureTeller* teller = Teller().get();
  foundation::NotificationCenter::defaultCenter().addObserver(
      teller, foundation::kSaveFailedNotification,
      [teller](const foundation::Notification& n) { teller->failed(n); });
}

void RemoveSaveFailureAlert() {
  if (!Teller()) return;
  foundation::NotificationCenter::defaultCenter().removeObserversOf(Teller().get());
  // The click handler captures the teller, which is destroyed next, so it is detached first.
  if (auto alert = Teller()->shown.lock()) alert->setClickedHandler(nullptr);
  Teller().reset();
}

std::string SaveFailureWhat(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  struct Known {
    const char* prefix;
    const char* what;
  };
  // By the start of the name: the message files carry their user's name after it.
  static constexpr Known kKnown[] = {
      {"seacher_his.dat", "搜索历史"},
      {"TechIndexParamListSaved.plist", "指标参数"},
      {"selfblk.cfg", "自选股"},
      {"save.cfg", "登录设置"},
      {"hq_privateInfo.plist", "账户信息"},
      {"IPContainer.archive", "服务器列表"},
      {"myMessageOV_", "消息"},
      {"UserDefaults.plist", "设置"},
  };
  // rfind at position 0 tests for a prefix, so "myMessageOV_user1" gives "消息".
  for (const Known& known : kKnown)
    if (name.rfind(known.prefix, 0) == 0) return known.what;
  return name.empty() ? "数据" : name;
}

std::string SaveFailureText(const std::vector<std::string>& what) {
  std::string names;
  // Names are joined with "、", so {"自选股","设置"} gives "自选股、设置".
  for (const std::string& one : what) names += (names.empty() ? "" : "、") + one;
  return names + "保存失败，本次的更改在重新启动后将不再保留。请检查存储空间后重试。";
}
