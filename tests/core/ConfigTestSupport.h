// Temporary folders and small file helpers for the configuration and state tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CDataIP.h"
#include "core/SelfStock.h"

// A watch-list item of `market`, security type `type` and `code`.
inline tagCodeItem CodeItem(int market, int type, const char* code) {
  tagCodeItem item{};
  item.market = static_cast<uint8_t>(market);
  item.zqlb = static_cast<uint8_t>(type);
  std::snprintf(item.code, sizeof item.code, "%s", code);
  return item;
}

// The addresses of a server list, in its order.
inline std::vector<std::string> Addresses(const CDataIP& list) {
  std::vector<std::string> out;
  char text[CDataIP::kAddressSize];
  for (int i = 0; i < list.GetCount(); ++i) {
    list.GetIP(i, text, sizeof text);
    out.push_back(text);
  }
  return out;
}

// A fresh folder under the system temp folder, removed with everything in it at scope end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "verdan-cfg-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    m_path = made ? made : "";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}
