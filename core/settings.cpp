#include "core/settings.h"

#include <algorithm>

#include "host/dos.h"
#include "screen/line_editor.h"
#include "screen/text.h"

Settings settings;

namespace {

// Commands are host command lines; 255 characters hold any sensible one.
constexpr size_t kCommandCapacity = 255;
constexpr size_t kSortCapacity = 6;

std::string EnvOr(std::string_view name, std::string_view fallback) {
  std::string value = DosGetEnv(name);
  return value.empty() ? std::string(fallback) : value;
}

// Finds key in text ignoring case; npos when absent.
size_t FindKey(const std::string& text, const std::string& key) {
  std::string upperText = UpperCase(text);
  std::string upperKey = UpperCase(key);
  // Upper-casing keeps byte offsets only for text and key whose capitals are
  // as long as their small letters ("ı" is shorter as "I"); fall back to a
  // scan by offsets otherwise.
  if (upperText.size() == text.size() && upperKey.size() == key.size())
    return upperText.find(upperKey);
  for (size_t i = 0; i + key.size() <= text.size(); ++i) {
    if (SameIgnoringCase(std::string_view(text).substr(i, key.size()), key)) return i;
  }
  return std::string::npos;
}

// W:'s value: a number, held to 15..40; anything else keeps the width.
void ReadLevelWidth(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return;
  settings.levelWidth = std::clamp(std::stoi(text), kMinOutlineWidth, kMaxOutlineWidth);
}

}  // namespace

void DefaultSettings() {
  // The programs a DOS user would have had, in their host form: a pager to
  // view a file, an archive lister, the user's own editor.
  settings.browserCmd = EnvOr("PAGER", "less") + " %";
  settings.archiverCmd = "bsdtar -tvf % | " + EnvOr("PAGER", "less");
  settings.editorCmd = EnvOr("VISUAL", EnvOr("EDITOR", "vi")) + " %";
  settings.sortOrder.clear();
  settings.lineRequest = 0;
  settings.levelWidth = kDefaultOutlineWidth;
  settings.choiceOrder = ChoiceOrder::kTree;
  settings.mouse = false;
}

void ExtractSetting(const std::string& key, std::string& text, std::string& value,
                    size_t maxLen) {
  size_t at = FindKey(text, key);
  if (at == std::string::npos) return;
  size_t start = at + key.size();
  size_t end = text.find(';', start);
  if (end == std::string::npos) end = text.size();
  std::string found = text.substr(start, end - start);
  if (!found.empty()) value = TextLeft(found, maxLen);
  size_t eraseEnd = end < text.size() ? end + 1 : end;
  text.erase(at, eraseEnd - at);
}

void ReadSettings() {
  std::string text = CutToBytes(DosGetEnv("ZAV"), 4095);
  if (text.empty()) return;
  // Without H: the screen keeps the terminal's height, as with no ZAV at all.
  std::string lines;
  ExtractSetting("H:", text, lines, 2);
  if (lines == "43" || lines == "50") {
    settings.lineRequest = 50;
  } else if (!lines.empty()) {
    settings.lineRequest = 25;
  }
  ExtractSetting("BROWSER:", text, settings.browserCmd, kCommandCapacity);
  ExtractSetting("ARCHIVER:", text, settings.archiverCmd, kCommandCapacity);
  ExtractSetting("EDITOR:", text, settings.editorCmd, kCommandCapacity);
  ExtractSetting("SORT:", text, settings.sortOrder, kSortCapacity);
  settings.sortOrder = UpperCase(settings.sortOrder);
  // Last, so that no other item's value gives up a "W:", "O:" or "M:" of
  // its own.
  std::string width;
  ExtractSetting("W:", text, width, 3);
  ReadLevelWidth(width);
  std::string order;
  ExtractSetting("O:", text, order, 1);
  if (SameIgnoringCase(order, "R")) settings.choiceOrder = ChoiceOrder::kRanked;
  if (SameIgnoringCase(order, "T")) settings.choiceOrder = ChoiceOrder::kTree;
  std::string mouse;
  ExtractSetting("M:", text, mouse, 1);
  if (mouse == "1" || mouse == "0") settings.mouse = mouse == "1";
}

void ReadChoiceOrder() {
  const Settings kept = settings;
  ReadSettings();
  const ChoiceOrder order = settings.choiceOrder;
  const bool mouse = settings.mouse;
  settings = kept;
  settings.choiceOrder = order;
  settings.mouse = mouse;
}

bool IsNameChar(char32_t ch) {
  if (ch == 0x08) return true;
  // Control keys are commands; a slash or a backslash separates names.
  // Every other character can stand in a host name ("c++lib", "a,b=[1]").
  if (ch < 0x20 || ch == 0x7F) return false;
  return ch != U'/' && ch != U'\\';
}

void SetEditorOptions() {
  editorOptions = EditorOptions{};
  // Names and parameters keep the case they are typed in (host names and
  // commands are case-sensitive); inputs that only match switch capitals on.
  editorOptions.upperCase = false;
  editorOptions.cursorAtEnd = true;
  editorOptions.trimBlanks = true;
  editorOptions.insertMode = true;
  editorOptions.clearOnFirstKey = false;
  editorOptions.ctrlAsLetters = false;
  editorOptions.padChar = U'\u2592';
  editorOptions.extraColumn = false;
}
